#include <gtest/gtest.h>

#include <string>

#include "data/game_info.h"

using namespace sanguo;

namespace {

int lineCount(const std::string& text) {
    int lines = 1;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++lines;
    return lines;
}

}  // namespace

TEST(GameInfo, StartUpFillsTitleVersionAndCaption) {
    const GameInfo info = makeGameInfo();
    EXPECT_EQ(info.title(), "三国Zorv");
    EXPECT_EQ(info.version(), "(V1.32");
    EXPECT_EQ(windowCaption(info), "三国Zorv(V1.32");
    EXPECT_EQ(info.linkCount(), 4);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_FALSE(info.link(i).empty());
        EXPECT_NE(info.link(i).find("example.org"), std::string::npos) << info.link(i);
    }
    EXPECT_NE(info.webSite().find("example.org"), std::string::npos);
    EXPECT_NE(info.contact().find("example.com"), std::string::npos);
}

TEST(GameInfo, SettingsOverrideTheDefaults) {
    GameInfoSettings settings;
    settings.links = {"a", "b", "c", "d"};
    settings.webSite = "https://site.example.org/";
    settings.author = "作者甲";
    const GameInfo info = makeGameInfo(settings);
    EXPECT_EQ(info.link(1), "a");
    EXPECT_EQ(info.link(4), "d");
    EXPECT_EQ(info.author(), "作者甲");
    EXPECT_EQ(info.webSite(), "https://site.example.org/");
}

TEST(GameInfo, AboutTextExactly) {
    GameInfo info = makeGameInfo();
    info.setAuthor("甲");
    info.setRightsHolder("乙");
    info.setContact("丙");
    info.setWebSite("https://www.example.org/");
    EXPECT_EQ(aboutText(info),
              "三国Zorv\r\n版本：(V1.32\r\n作者：甲\r\n版权所有：乙\r\n联系方式：丙\r\n"
              "Velmora网：https://www.example.org/");
}

TEST(GameInfo, AboutHasSixLinesPlusOnePerExtraContactLine) {
    GameInfo info = makeGameInfo();
    const struct {
        const char* contact;
        int lines;
    } cases[] = {{"mail@example.com", 6}, {"a\r\nb", 7}, {"a\r\nb\r\nc", 8}, {"", 6}};
    for (const auto& c : cases) {
        info.setContact(c.contact);
        EXPECT_EQ(lineCount(aboutText(info)), c.lines) << c.contact;
    }
    // The default contact has two lines.
    EXPECT_EQ(lineCount(aboutText(makeGameInfo())), 7);
}

TEST(GameInfo, LinksAreOneBased) {
    GameInfo info;
    EXPECT_EQ(info.linkCount(), 0);
    info.setLink("lost", 1);  // on an empty list set does nothing
    EXPECT_EQ(info.linkCount(), 0);
    EXPECT_EQ(info.link(1), "");
    EXPECT_EQ(info.link(0), "");

    info.resizeLinks(3);
    EXPECT_EQ(info.linkCount(), 3);
    info.setLink("one", 0);  // index 0 means 1
    info.setLink("three", 3);
    info.setLink("four", 4);  // past the end: not written, nothing grows
    EXPECT_EQ(info.link(1), "one");
    EXPECT_EQ(info.link(0), "one");
    EXPECT_EQ(info.link(2), "");
    EXPECT_EQ(info.link(3), "three");
    EXPECT_EQ(info.link(4), "");
    EXPECT_EQ(info.linkCount(), 3);

    info.resizeLinks(2);  // earlier entries are discarded
    EXPECT_EQ(info.linkCount(), 2);
    EXPECT_EQ(info.link(1), "");
    info.resizeLinks(-1);
    EXPECT_EQ(info.linkCount(), 0);
}
