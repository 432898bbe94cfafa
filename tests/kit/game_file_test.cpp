// A relative address names one of the game's files wherever it lies.
#include <gtest/gtest.h>

#include <fstream>

#include "kit/player_side.h"

using sanguo::kit::gameFileOrAddress;

TEST(GameFile, FoundBesideTheProgramElseLeftAsItIs) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "sanguo-game-file-test";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "帮助.html") << "<p>keys</p>";
    EXPECT_EQ(gameFileOrAddress("帮助.html", folder), (folder / "帮助.html").string());
    EXPECT_EQ(gameFileOrAddress("无此文件.html", folder), "无此文件.html");
    EXPECT_EQ(gameFileOrAddress("http://127.0.0.1:1/home", folder), "http://127.0.0.1:1/home");
    EXPECT_EQ(gameFileOrAddress("/tmp/x.html", folder), "/tmp/x.html");
    std::filesystem::remove_all(folder);
}
