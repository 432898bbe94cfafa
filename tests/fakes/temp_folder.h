#pragma once
// A fresh folder under the system's temporary folder, removed with everything
// in it when the test is done.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace sanguo::testing {

struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sanguo-folders-XXXXXX").string();
        path = std::filesystem::canonical(::mkdtemp(pattern.data()));
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

}  // namespace sanguo::testing
