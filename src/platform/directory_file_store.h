#pragma once
// The FileStore of the game's files over a real folder (POSIX). A relative
// path is taken inside the folder given at construction (the data directory).

#include <filesystem>
#include <string>
#include <string_view>

#include "ports/file_store.h"

namespace sanguo {

class DirectoryFileStore : public FileStore {
public:
    explicit DirectoryFileStore(std::filesystem::path folder);

    Read readAll(const std::string& path) override;
    // Writes a temporary file next to the target (mode 0600), fsyncs it,
    // renames it over the target and fsyncs the folder.
    bool writeAll(const std::string& path, std::string_view bytes) override;
    bool rename(const std::string& from, const std::string& to) override;
    bool exists(const std::string& path) override;

    std::filesystem::path resolve(const std::string& path) const;

private:
    std::filesystem::path folder_;
};

}  // namespace sanguo
