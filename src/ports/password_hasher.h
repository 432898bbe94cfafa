#pragma once
// The slow work on access passwords. A salted argon2id hash takes tens of
// milliseconds; the server hands it here and goes on serving the other
// players, and the answer comes back later as an event of its own.

#include <functional>
#include <string>

namespace sanguo {

class PasswordHasher {
public:
    virtual ~PasswordHasher() = default;
    // The stored form of a new password (see hashPassword in server/password_hash.h); empty when
    // hashing failed.
    using Hashed = std::function<void(std::string stored)>;
    using Checked = std::function<void(bool matches)>;
    // Both answer on the server's event thread, one event at a time like any other, and
    // never from inside the call itself. `passwordUtf8` is the password field as the message
    // carried it.
    virtual void hash(std::string passwordUtf8, Hashed done) = 0;
    virtual void verify(std::string stored, std::string passwordUtf8, Checked done) = 0;
};

}  // namespace sanguo
