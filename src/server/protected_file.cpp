#include "server/protected_file.h"

#include <sodium.h>

#include <cstdlib>
#include <cstring>

namespace sanguo {
namespace {

constexpr std::string_view kMagic = "SGZVPROT";
constexpr unsigned char kLayoutVersion = 1;
constexpr size_t kSaltBytes = 16;
constexpr size_t kHeaderBytes = 8 + 1 + 1 + 4 + 4 + kSaltBytes + crypto_secretbox_NONCEBYTES;

// New files are sealed with argon2id at 2 passes over 19 MiB (the usual
// minimum for a password-derived key, about 0.05 s here); the key is then
// kept, so a backup a minute costs one derivation per run, not one per backup.
// Files sealed with other limits still open: the header says which.
constexpr std::uint32_t kWritePasses = 2;
constexpr std::uint32_t kWriteMemoryKiB = 19 * 1024;
// A file asking for more than this is refused rather than trusted to size our memory.
constexpr std::uint32_t kMaxPasses = 16;
constexpr std::uint32_t kMaxMemoryKiB = 256 * 1024;

void putU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint32_t getU32(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace

ProtectedFiles::ProtectedFiles(FileStore& store) : store_(store) {
    if (sodium_init() < 0) std::abort();  // no safe way to seal anything without it
}

ProtectedFiles::~ProtectedFiles() {
    sodium_memzero(cached_.key.data(), cached_.key.size());
    if (!cached_.password.empty()) sodium_memzero(cached_.password.data(), cached_.password.size());
}

bool ProtectedFiles::keyFor(std::string_view password, const std::array<unsigned char, 16>& salt, std::uint32_t passes,
                            std::uint32_t memoryKiB, std::array<unsigned char, 32>& key) {
    if (cached_.valid && cached_.password == password && cached_.salt == salt && cached_.passes == passes &&
        cached_.memoryKiB == memoryKiB) {
        key = cached_.key;
        return true;
    }
    ++derivations_;
    if (crypto_pwhash(key.data(), key.size(), password.data(), password.size(), salt.data(), passes,
                      static_cast<size_t>(memoryKiB) * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return false;
    if (!cached_.password.empty()) sodium_memzero(cached_.password.data(), cached_.password.size());
    cached_ = CachedKey{true, std::string(password), salt, passes, memoryKiB, key};
    return true;
}

std::string ProtectedFiles::seal(std::string_view password, std::string_view text) {
    // One salt per password for the life of this facility (the one last read or
    // made), with a fresh random nonce for every file sealed.
    std::array<unsigned char, 16> salt{};
    std::uint32_t passes = kWritePasses;
    std::uint32_t memoryKiB = kWriteMemoryKiB;
    if (cached_.valid && cached_.password == password) {
        salt = cached_.salt;
        passes = cached_.passes;
        memoryKiB = cached_.memoryKiB;
    } else {
        randombytes_buf(salt.data(), salt.size());
    }
    std::array<unsigned char, 32> key{};
    if (!keyFor(password, salt, passes, memoryKiB, key)) return {};

    std::string out;
    out.reserve(kHeaderBytes + crypto_secretbox_MACBYTES + text.size());
    out.append(kMagic);
    out.push_back(static_cast<char>(kLayoutVersion));
    out.push_back(static_cast<char>(crypto_pwhash_ALG_ARGON2ID13));
    putU32(out, passes);
    putU32(out, memoryKiB);
    out.append(reinterpret_cast<const char*>(salt.data()), salt.size());
    unsigned char nonce[crypto_secretbox_NONCEBYTES];
    randombytes_buf(nonce, sizeof nonce);
    out.append(reinterpret_cast<const char*>(nonce), sizeof nonce);
    size_t boxAt = out.size();
    out.resize(boxAt + crypto_secretbox_MACBYTES + text.size());
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(out.data() + boxAt),
                          reinterpret_cast<const unsigned char*>(text.data()), text.size(), nonce, key.data());
    sodium_memzero(key.data(), key.size());
    return out;
}

ProtectedFiles::Read ProtectedFiles::open(std::string_view password, std::string bytes) {
    Read result;
    if (bytes.empty()) {
        result.status = Status::Empty;
        return result;
    }
    result.status = Status::Unreadable;
    if (bytes.size() < kHeaderBytes + crypto_secretbox_MACBYTES || bytes.compare(0, kMagic.size(), kMagic) != 0)
        return result;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + kMagic.size();
    if (p[0] != kLayoutVersion || p[1] != crypto_pwhash_ALG_ARGON2ID13) return result;
    std::uint32_t passes = getU32(p + 2);
    std::uint32_t memoryKiB = getU32(p + 6);
    if (passes < crypto_pwhash_OPSLIMIT_MIN || passes > kMaxPasses || memoryKiB < crypto_pwhash_MEMLIMIT_MIN / 1024 ||
        memoryKiB > kMaxMemoryKiB)
        return result;
    std::array<unsigned char, 16> salt{};
    std::memcpy(salt.data(), p + 10, salt.size());
    const unsigned char* nonce = p + 10 + kSaltBytes;
    std::array<unsigned char, 32> key{};
    if (!keyFor(password, salt, passes, memoryKiB, key)) return result;
    // Opened in place: the text takes the place of the box, then the header goes.
    auto* box = reinterpret_cast<unsigned char*>(bytes.data()) + kHeaderBytes;
    size_t boxBytes = bytes.size() - kHeaderBytes;
    int rc = crypto_secretbox_open_easy(box, box, boxBytes, nonce, key.data());
    sodium_memzero(key.data(), key.size());
    if (rc != 0) return result;
    bytes.resize(kHeaderBytes + boxBytes - crypto_secretbox_MACBYTES);
    bytes.erase(0, kHeaderBytes);
    result.status = Status::Ok;
    result.text = std::move(bytes);
    return result;
}

ProtectedFiles::Read ProtectedFiles::read(const std::string& path, std::string_view password) {
    FileStore::Read file = store_.readAll(path);
    if (file.status == FileStore::Read::Status::Missing) return Read{Status::Missing, {}};
    if (file.status == FileStore::Read::Status::Failed) return Read{Status::Unreadable, {}};
    return open(password, std::move(file.bytes));
}

bool ProtectedFiles::write(const std::string& path, std::string_view password, std::string_view text) {
    std::string sealed = seal(password, text);
    if (sealed.empty()) return false;
    return store_.writeAll(path, sealed);
}

bool ProtectedFiles::empty(const std::string& path) { return store_.writeAll(path, {}); }

}  // namespace sanguo
