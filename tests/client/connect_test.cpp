/*
 * Follows a player from the menu command to the lobby: nickname and address boxes, the server's
 * greeting and link reply, then either registration of a new name or login with name and password.
 * The server's side is played by received text messages, and each test checks the next question,
 * the exact reply sent and the state kept. The list of recommended servers is the other way in,
 * where a chosen row replaces the address box.
 */
#include <gtest/gtest.h>

#include "../fakes/player_ports.h"
#include "data/roster.h"

using namespace sanguo;
using namespace sanguo::client;
using namespace sanguo::client::testing;

namespace {

// Built once on first use. The number in a message is one more than the index here.
const std::vector<GameObject>& roster() {
    static const std::vector<GameObject> r = buildGeneralRoster();
    return r;
}

// The text of the first box, which also shows that a nickname was refused: the same box comes
// back.
const char* kNicknamePrompt =
    "请先给自己取一个昵称（2-10字节，禁用字符‘_’）\r\n注意，在本次游戏中，每台电脑只能申请并始终使用一个昵称，请慎重取名！";

struct NicknameCase {
    std::string typed;
    bool accepted;
};

TEST(NewGame, NicknameRuleCountsGbkBytesAndForbidsUnderscore) {
    // Length is counted in GBK, at two bytes for a Chinese character: five of them make 10 and
    // pass, six make 12 and fail. In UTF-8 the five would already be 15 bytes, so counting the
    // typed bytes would refuse them.
    const NicknameCase cases[] = {
        {"a", false},           {"ab", true},         {"abcdefghij", true}, {"abcdefghijk", false},
        {"ab_c", false},        {"五个中文字", true}, {"六个中文字符", false}, {"", false},
        {"😀😀", false},  // GBK cannot write it
        {"한국", false},  // nor these
        {"ab\xC3", false},  // broken UTF-8
        {"\xC0\xAF\xC0\xAF", false},  // an overlong "/" is no character
        {"€€", true},  // GBK writes the euro sign as one byte
        {"关\xF3\xA0\x80\x81", true},  // a language tag is dropped: two bytes
    };
    for (const NicknameCase& c : cases) {
        SCOPED_TRACE(c.typed);
        ClientHarness h;
        h.client.onCommand(Command::newGame);
        ASSERT_EQ(h.lastQuestion().text, kNicknamePrompt);
        EXPECT_EQ(h.lastQuestion().title, "输入昵称");
        h.answer(Button::ok, c.typed);
        // Acceptance shows in the address box coming next; a refusal leaves the nickname box as
        // the last question.
        if (c.accepted) {
            EXPECT_EQ(h.lastQuestion().text, "请输入服务器IP地址");
            EXPECT_EQ(h.lastQuestion().title, "输入地址");
        } else {
            EXPECT_EQ(h.lastQuestion().text, kNicknamePrompt);
        }
    }
}

TEST(NewGame, CancelBringsTheNicknameBoxBackAndAValidNameIsKeptForTheNextAttempt) {
    ClientHarness h;
    h.client.onCommand(Command::newGame);
    h.answer(Button::cancel);
    EXPECT_EQ(h.lastQuestion().text, kNicknamePrompt);
    h.answer(Button::ok, "关羽");
    // The blanks around the address are typed on purpose: the connection below is made to the
    // trimmed text.
    h.answer(Button::ok, "  10.0.0.9 ");
    ASSERT_EQ(h.link.connects.size(), 1u);
    EXPECT_EQ(h.link.connects[0], std::make_pair(std::string("10.0.0.9"), 19820));
    // A second attempt in the same run asks only the address, preloaded with the last one.
    h.client.onCommand(Command::newGame);
    EXPECT_EQ(h.lastQuestion().text, "请输入服务器IP地址");
    EXPECT_EQ(h.lastQuestion().initial, "10.0.0.9");
    h.answer(Button::ok, "   ");
    EXPECT_EQ(h.lastQuestion().text, "请输入服务器IP地址");  // an empty address is asked again
}

// The same greeting gets "01" as kind after a new game and "02" after a continued one; the rest of
// the reply is equal.
TEST(Login, GreetingAnswersWithKindTitleVersionAndDisk) {
    ClientHarness h;
    h.client.onCommand(Command::newGame);
    h.answer(Button::ok, "张飞");
    h.answer(Button::ok, "10.0.0.1");
    h.receive("01");
    EXPECT_EQ(h.lastSent(), "0101  三国Zorv    (V1.32DISK-MODELSN123");

    ClientHarness c;
    // The stored address is in place before onStart() and comes back as the initial text of the
    // address box.
    c.settings.values["sanguo/server"] = "10.0.0.2";
    c.client.onStart();
    c.client.onCommand(Command::continueGame);
    EXPECT_EQ(c.lastQuestion().initial, "10.0.0.2");
    c.answer(Button::ok, "10.0.0.2");
    c.receive("01");
    EXPECT_EQ(c.lastSent(), "0102  三国Zorv    (V1.32DISK-MODELSN123");
}

TEST(Login, LinkReplyOfANewGameRegistersTheNickname) {
    ClientHarness h;
    h.client.onCommand(Command::newGame);
    h.answer(Button::ok, "张飞");
    h.answer(Button::ok, "10.0.0.1");
    // The link reply carries the player's number in six places, here 12. It triggers the
    // registration by itself: no further question is asked before "15" and the nickname go out.
    h.receive("1704    12");
    EXPECT_EQ(h.client.localPlayer().playerNumber, 12);
    EXPECT_EQ(h.client.localPlayer().gold, 500);
    EXPECT_EQ(h.client.localPlayer().ipAddress, "192.168.1.7");
    // The address is stored once the server has replied.
    EXPECT_EQ(h.settings.values["sanguo/server"], "10.0.0.1");
    EXPECT_EQ(h.lastSound(), "linkok");
    EXPECT_EQ(h.lastSent(), "15张飞");
}

// Continuing keeps the limits on length but not the ban on the underscore, and the password may be
// empty. A refused entry brings its own box back, and nothing is sent until both are good.
TEST(Login, LinkReplyOfAContinuedGameAsksNameAndPasswordThenLogsIn) {
    ClientHarness h;
    h.client.onCommand(Command::continueGame);
    h.answer(Button::ok, "10.0.0.1");
    h.receive("1704     7");
    EXPECT_EQ(h.lastQuestion().text, "输入上次所用的昵称：");
    h.answer(Button::ok, "a");  // too short: asked again with the answer
    EXPECT_EQ(h.lastQuestion().text, "输入上次所用的昵称：");
    EXPECT_EQ(h.lastQuestion().initial, "a");
    h.answer(Button::ok, "x_y");  // "_" is no matter when continuing
    EXPECT_EQ(h.lastQuestion().text, "输入密码：（如没有设置过则直接回车");
    EXPECT_EQ(h.lastQuestion().kind, QuestionKind::inputMasked);
    h.answer(Button::ok, "12345678901");  // eleven bytes: asked again
    EXPECT_EQ(h.lastQuestion().title, "密码");
    EXPECT_TRUE(h.link.sent.empty());
    h.answer(Button::ok, "");
    // Name and password are right-aligned in ten places each and the number in six, so the empty
    // password leaves ten blanks between "x_y" and the number field.
    EXPECT_EQ(h.lastSent(), "22       x_y               7");
    EXPECT_EQ(h.client.localPlayer().nickname, "x_y");
}

TEST(Login, ATakenNicknameIsChosenAgainWithUnderscoreAllowed) {
    ClientHarness h;
    h.client.onCommand(Command::newGame);
    h.answer(Button::ok, "张飞");
    h.answer(Button::ok, "10.0.0.1");
    h.receive("1704     3");
    h.receive("12name");
    // The refused name is forgotten at once. The player stays connected, and the new name goes out
    // in a second "15" message without another link reply.
    EXPECT_EQ(h.client.localPlayer().nickname, "");
    EXPECT_EQ(h.lastQuestion().text, "此昵称已被其他玩家使用，请重新取名（2-10字节）");
    h.answer(Button::ok, "x");
    EXPECT_EQ(h.lastQuestion().text, "此昵称已被其他玩家使用，请重新取名（2-10字节）");
    h.answer(Button::ok, "张_飞");
    EXPECT_EQ(h.lastSent(), "15张_飞");
}

TEST(Login, FirstGeneralStartsTheLobby) {
    ClientHarness h;
    h.client.onStart();
    EXPECT_EQ(h.music.track, "title");
    EXPECT_FALSE(h.display.textEnabled);
    h.client.onCommand(Command::newGame);
    h.answer(Button::ok, "张飞");
    h.answer(Button::ok, "10.0.0.1");
    h.receive("1704     3");
    // Drops the sounds of connecting, so that the list below holds the greeting of the general
    // alone.
    h.sound.played.clear();
    // The general's number has three places, so 25 is preceded by a blank and found at index 24.
    h.receive("1703 25");
    const GameObject& g = roster()[24];
    EXPECT_EQ(h.display.text, "连接服务器成功！\r\n现在开始招揽你的三国Zorv人物吧！\r\n" + g.name() +
                                  "归入你的帐下听令！\r\n按TAB键可回到武将列表。");
    EXPECT_EQ(h.display.focus, RecordingDisplay::Focus::text);
    EXPECT_EQ(h.sound.played, std::vector<std::string>{"p" + std::to_string(g.voice()) + "_hey"});
    // The clock is started once with a period of 1000. The second general below must not add
    // another entry.
    EXPECT_EQ(h.clock.periods, std::vector<int>{1000});
    EXPECT_EQ(h.music.track, "sanguo");
    EXPECT_EQ(h.music.left, 30);
    EXPECT_EQ(h.client.localPlayer().recordLines.back(), "本次连线时间：2026-12-13 23:00:00。");
    EXPECT_EQ(h.client.listView(), generalsView);
    EXPECT_EQ(h.display.header, "共有1名将领，黄金500两，按空格查看信息，按回车键进行操作");
    EXPECT_EQ(h.display.itemTexts(),
              std::vector<std::string>{"1、" + g.name() + "，HP" + std::to_string(g.maxStamina()) + "/" +
                                       std::to_string(g.maxStamina()) + "，带兵" + std::to_string(g.maxTroops() * 100) +
                                       "/" + std::to_string(g.maxTroops() * 100) + "人，威望" +
                                       std::to_string(g.prestige()) + "。"});
    // The row's value is the general's number and not its place in the list, which is 1.
    EXPECT_EQ(h.display.itemValues(), std::vector<int>{25});
    EXPECT_TRUE(h.display.textEnabled);
    EXPECT_TRUE(h.display.listEnabled);
    // Once in the lobby, the commands that lead to a connection or to hosting are switched off.
    for (Command c : {Command::newGame, Command::continueGame, Command::recommendedServers, Command::hostServer})
        EXPECT_FALSE(h.client.menuState(c).enabled);

    // A second general: "findok", no second start of clock or music.
    h.sound.played.clear();
    h.receive("1703  2");
    EXPECT_EQ(h.sound.played, (std::vector<std::string>{"findok", "p" + std::to_string(roster()[1].voice()) + "_hey"}));
    EXPECT_EQ(h.display.text, roster()[1].name() + "归入你的帐下听令！");
    EXPECT_EQ(h.clock.periods, std::vector<int>{1000});
    EXPECT_EQ(h.client.myGenerals().size(), 2u);
}

TEST(Login, ContinuedGameRestoresGoldScoreAndArmy) {
    ClientHarness h;
    // The middle item has general number 0 and is passed over, so three items give two generals.
    h.loginContinued(1234, 567, armyItem(5, 40, 300) + armyItem(0, 1, 1) + armyItem(7, 80, 1200));
    EXPECT_EQ(h.client.localPlayer().gold, 1234);
    EXPECT_EQ(h.client.localPlayer().score, 567);
    ASSERT_EQ(h.client.myGenerals().size(), 2u);
    EXPECT_EQ(h.client.myGenerals()[0].number(), 5);
    EXPECT_EQ(h.client.myGenerals()[0].stamina(), 40);
    EXPECT_EQ(h.client.myGenerals()[0].troops(), 300);
    EXPECT_EQ(h.client.myGenerals()[1].number(), 7);
    EXPECT_EQ(h.client.listView(), generalsView);
    EXPECT_TRUE(h.client.loggedIn());

    // This login is done step by step, because the display text has to be set just before the
    // reply arrives.
    ClientHarness sounds;
    sounds.client.onCommand(Command::continueGame);
    sounds.answer(Button::ok, "10.0.0.1");
    sounds.receive("1704     4");
    sounds.answer(Button::ok, "刘备");
    sounds.answer(Button::ok, "");
    sounds.display.text = "unchanged";
    // Gold and score take eight places each, and the army items follow directly.
    sounds.receive("1706     500       0" + armyItem(5, 40, 300));
    EXPECT_EQ(sounds.lastSound(), "continue");
    EXPECT_EQ(sounds.display.text, "unchanged");  // no text on this road
    EXPECT_EQ(sounds.music.track, "sanguo");
}

// Space on a row continues the last game, so no nickname is set yet. Row 2 is the entry labelled
// 3, and the blank inside its address is removed before connecting.
TEST(Login, ChosenServerAddressIsUsedWithoutAskingAlsoToContinue) {
    ClientHarness h;
    h.client.onCommand(Command::recommendedServers);
    ASSERT_EQ(h.system.requests.size(), 1u);
    // The page must be handed over under the id of its request.
    h.client.onHttpPage(h.system.requests[0].first, true,
                        toGbkLossy("公告<br />\r\n[1号服务器地址] 1.2.3.4 [1]<br />\r\n[3号服务器地址]5.6. 7.8[3]"));
    h.onItem(2, KeyCode::space);
    EXPECT_TRUE(h.dialogs.asked.empty());
    ASSERT_EQ(h.link.connects.size(), 1u);
    EXPECT_EQ(h.link.connects[0].first, "5.6.7.8");
    EXPECT_EQ(h.client.localPlayer().nickname, "");
}

// One page as received, whether it could be read, and the list it should lead to.
struct PageCase {
    std::string page;
    bool readable;
    std::string header;
    std::vector<std::string> texts;
    std::vector<int> values;
};

TEST(RecommendedServers, PageLabelsBecomeItemsWithTheirNumbers) {
    // The values are the labels of the page, so 1 and 3 stay 1 and 3 though the rows are first and
    // second. A label with a blank address gives no row, and an unreadable page counts as an empty
    // one even when its text holds an address.
    const PageCase cases[] = {
        {"x<br />\r\n[1号服务器地址]1.2.3.4[1]<br />\r\n[3号服务器地址] 5.6.7.8 [3]", true,
         "以下是Velmora网公告贴中提供的2条服务器IP地址，您可以选择其中一个，按回车键进入新游戏，按空格键继续上次的游戏。",
         {"1.2.3.4", "5.6.7.8"}, {1, 3}},
        {"<br />\r\n[2号服务器地址]   [2]", true,
         "抱歉，Velmora网目前没有提供服务器IP地址，请向其他朋友索取地址。", {}, {}},
        {"<br />\r\n[1号服务器地址]1.2.3.4[1]", false,
         "抱歉，Velmora网目前没有提供服务器IP地址，请向其他朋友索取地址。", {}, {}},
    };
    for (const PageCase& c : cases) {
        ClientHarness h;
        h.client.onCommand(Command::recommendedServers);
        EXPECT_EQ(h.system.requests[0].second, ClientConstants{}.recommendedServersPage);
        h.client.onHttpPage(h.system.requests[0].first, c.readable, toGbkLossy(c.page));
        EXPECT_EQ(h.display.header, c.header);
        EXPECT_EQ(h.display.itemTexts(), c.texts);
        EXPECT_EQ(h.display.itemValues(), c.values);
        // Item 0 is the header, so no server is chosen beforehand.
        EXPECT_EQ(h.display.selected, 0);
        EXPECT_EQ(h.display.focus, RecordingDisplay::Focus::list);
        EXPECT_EQ(h.lastSound(), "list");
        EXPECT_EQ(h.client.listView(), recommendedServersView);
    }
}

// The address is written on the link reply and stays written when an error message follows.
TEST(Login, LinkReplyRewritesConfigEvenWhenTheLoginFailsLater) {
    ClientHarness h;
    h.client.onCommand(Command::newGame);
    h.answer(Button::ok, "张飞");
    h.answer(Button::ok, "10.9.9.9");
    h.receive("1704     3");
    h.receive("00版本不对");
    EXPECT_EQ(h.settings.values["sanguo/server"], "10.9.9.9");
    EXPECT_EQ(h.lastQuestion().kind, QuestionKind::messageOk);
    EXPECT_EQ(h.lastQuestion().text, "版本不对");
}

}  // namespace
