#pragma once
// How the battlefield keeps access passwords: a salted argon2id hash of the
// password right-aligned in 10 bytes, in libsodium's text form
// ("$argon2id$v=19$m=8192,t=3,p=1$..."): about 100 bytes holding "$", "=" and
// ",". An empty password stays empty (none set). Both calls take tens of
// milliseconds, so the server hands them to a PasswordHasher.

#include <string>
#include <string_view>

namespace sanguo {

// The stored form of a new password; empty for an empty password or when hashing fails.
std::string hashPassword(std::string_view passwordUtf8);
// Whether a login's 10-byte password field matches the stored form.
bool passwordMatches(const std::string& stored, std::string_view fieldUtf8);

}  // namespace sanguo
