#include "platform/directory_file_store.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace sanguo {
namespace {

bool writeFully(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

DirectoryFileStore::DirectoryFileStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path DirectoryFileStore::resolve(const std::string& path) const {
    std::filesystem::path p(path);
    return p.is_absolute() ? p : folder_ / p;
}

FileStore::Read DirectoryFileStore::readAll(const std::string& path) {
    Read result;
    int fd = ::open(resolve(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.status = errno == ENOENT ? Read::Status::Missing : Read::Status::Failed;
        return result;
    }
    result.status = Read::Status::Ok;
    struct stat st {};
    size_t size = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    // Read into one buffer sized from the file, growing it only if the file grew meanwhile.
    result.bytes.resize(size + 1);
    size_t used = 0;
    for (;;) {
        if (used == result.bytes.size()) result.bytes.resize(result.bytes.size() * 2 + 65536);
        ssize_t n = ::read(fd, result.bytes.data() + used, result.bytes.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result.status = Read::Status::Failed;
            used = 0;
            break;
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    result.bytes.resize(used);
    ::close(fd);
    return result;
}

bool DirectoryFileStore::writeAll(const std::string& path, std::string_view bytes) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path target = resolve(path);
    std::filesystem::path temp = target;
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = writeFully(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    syncFolder(target.parent_path());
    return true;
}

bool DirectoryFileStore::rename(const std::string& from, const std::string& to) {
    std::filesystem::path source = resolve(from);
    std::filesystem::path target = resolve(to);
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        // A file system without RENAME_NOREPLACE: test first, then rename.
        if ((errno != EINVAL && errno != ENOSYS) || exists(to)) return false;
        if (::rename(source.c_str(), target.c_str()) != 0) return false;
    }
    syncFolder(target.parent_path());
    return true;
}

bool DirectoryFileStore::exists(const std::string& path) {
    struct stat st {};
    return ::lstat(resolve(path).c_str(), &st) == 0;
}

}  // namespace sanguo
