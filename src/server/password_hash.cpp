#include "server/password_hash.h"

#include <sodium.h>

#include <cstdlib>

#include "protocol/fields.h"
#include "protocol/gbk.h"

namespace sanguo {
namespace {

// Three passes over 8 MiB (lighter than libsodium's interactive 64 MiB): the
// server handles one event at a time, so a hash must not stall every battle for
// long; this one takes a few tens of milliseconds on a small host.
constexpr unsigned long long kHashOps = 3;
constexpr size_t kHashMemory = size_t{8} << 20;

// libsodium must be ready before the first hash; there is no safe way to keep
// passwords without it.
void needSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) std::abort();
}

}  // namespace

std::string hashPassword(std::string_view passwordUtf8) {
    if (passwordUtf8.empty()) return {};
    needSodium();
    std::string padded = toGbkLossy(fieldS10(passwordUtf8));
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, padded.data(), padded.size(), kHashOps, kHashMemory) != 0) return {};
    return out;
}

// The stored password matches a login's 10-byte field when both read alike
// right-aligned in 10 bytes; an entry without a password matches a blank field.
bool passwordMatches(const std::string& stored, std::string_view fieldUtf8) {
    std::string padded = toGbkLossy(fieldS10(fieldUtf8));
    if (stored.empty()) return padded == std::string(10, ' ');
    needSodium();
    return crypto_pwhash_str_verify(stored.c_str(), padded.data(), padded.size()) == 0;
}

}  // namespace sanguo
