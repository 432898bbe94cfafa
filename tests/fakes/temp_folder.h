#pragma once
// A fresh folder under the system's temporary folder, removed with everything
// in it when the test is done, and the files the folder tests put into it.

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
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

// Writes a file (and its folders) that looks as old as age.
inline void writeFile(const std::filesystem::path& file, const std::string& text, std::chrono::hours age) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - age);
}

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace sanguo::testing
