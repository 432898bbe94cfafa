/*
 * Keeps file contents in a map from path to bytes, which a test can fill and inspect directly, and
 * fails writes or renames on request.
 */
#pragma once
// A FileStore kept in memory, for tests.

#include <map>
#include <string>

#include "ports/file_store.h"

namespace sanguo::testing {

class MemoryFileStore : public FileStore {
public:
    std::map<std::string, std::string> files;
    bool failWrites = false;
    bool failRenames = false;
    int writes = 0;

    Read readAll(const std::string& path) override {
        auto it = files.find(path);
        if (it == files.end()) return Read{Read::Status::Missing, {}};
        return Read{Read::Status::Ok, it->second};
    }
    bool writeAll(const std::string& path, std::string_view bytes) override {
        if (failWrites) return false;
        // Counts successful writes; a refused one leaves the old contents.
        ++writes;
        files[path] = std::string(bytes);
        return true;
    }
    bool rename(const std::string& from, const std::string& to) override {
        // An existing target is not overwritten, so renaming a file to itself fails too.
        if (failRenames || !files.count(from) || files.count(to)) return false;
        files[to] = files[from];
        files.erase(from);
        return true;
    }
    bool exists(const std::string& path) override { return files.count(path) > 0; }
};

}  // namespace sanguo::testing
