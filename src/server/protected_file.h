#pragma once
// The password-protected file facility that holds the server's backup.
//
// A protected file is the whole text encrypted and authenticated with
// libsodium's secretbox (XSalsa20-Poly1305) under a key derived from the file
// password with argon2id (crypto_pwhash) and a random salt kept in the file's
// header. A wrong password, a damaged file or a foreign file all fail the
// authentication and read as unreadable; nothing is ever half-decrypted.
//
// File layout, all integers little-endian:
//   8 bytes  magic "SGZVPROT"
//   1 byte   layout version (1)
//   1 byte   key derivation algorithm (crypto_pwhash_ALG_ARGON2ID13)
//   4 bytes  argon2 passes (opslimit)
//   4 bytes  argon2 memory in KiB (memlimit / 1024)
//   16 bytes salt
//   24 bytes nonce
//   the rest the secretbox: 16-byte tag followed by the encrypted text
//
// The core does no I/O: whole files go through the FileStore port, whose
// writes are atomic (a crash leaves the old file or the new one, never half).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ports/file_store.h"

namespace sanguo {

class ProtectedFiles {
public:
    enum class Status {
        Ok,          // decrypted: text holds exactly what was written
        Missing,     // no such file
        Empty,       // a file of zero bytes (an emptied backup)
        Unreadable,  // exists, but is foreign, damaged, sealed with another password, or cannot be read
    };
    struct Read {
        Status status = Status::Missing;
        std::string text;
    };

    explicit ProtectedFiles(FileStore& store);
    ~ProtectedFiles();
    ProtectedFiles(const ProtectedFiles&) = delete;
    ProtectedFiles& operator=(const ProtectedFiles&) = delete;

    Read read(const std::string& path, std::string_view password);
    // Seals the text with the password and replaces the file atomically.
    bool write(const std::string& path, std::string_view password, std::string_view text);
    // Makes the file an empty plain file (zero bytes), as emptying the backup does.
    bool empty(const std::string& path);

    // The sealed form of a text and its opening, without any file.
    std::string seal(std::string_view password, std::string_view text);
    Read open(std::string_view password, std::string bytes);

    // How often a key was derived from a password (argon2 is deliberately slow,
    // so keys are kept: one derivation per password and salt).
    int keyDerivations() const { return derivations_; }

    FileStore& store() { return store_; }

private:
    struct CachedKey {
        bool valid = false;
        std::string password;
        std::array<unsigned char, 16> salt{};
        std::uint32_t passes = 0;
        std::uint32_t memoryKiB = 0;
        std::array<unsigned char, 32> key{};
    };
    bool keyFor(std::string_view password, const std::array<unsigned char, 16>& salt, std::uint32_t passes,
                std::uint32_t memoryKiB, std::array<unsigned char, 32>& key);

    FileStore& store_;
    CachedKey cached_;
    int derivations_ = 0;
};

}  // namespace sanguo
