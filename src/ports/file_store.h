#pragma once
// Whole files for the core: the server's backup, the player's config.ini.

#include <string>
#include <string_view>

namespace sanguo {

// Whole-file access for the core. src/platform/ has the adapter over a real
// directory; tests keep files in memory.
class FileStore {
public:
    virtual ~FileStore() = default;

    struct Read {
        enum class Status { Ok, Missing, Failed } status = Status::Missing;
        std::string bytes;
    };
    // The whole content of the file.
    virtual Read readAll(const std::string& path) = 0;
    // Replaces the file with exactly these bytes, atomically: a temporary file
    // in the same folder is written, flushed to the disk and renamed over it.
    virtual bool writeAll(const std::string& path, std::string_view bytes) = 0;
    // Gives a file a new name; refuses when the new name is taken.
    virtual bool rename(const std::string& from, const std::string& to) = 0;
    virtual bool exists(const std::string& path) = 0;
};

}  // namespace sanguo
