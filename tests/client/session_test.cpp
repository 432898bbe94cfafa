#include <gtest/gtest.h>

#include <algorithm>

#include "../fakes/player_ports.h"
#include "data/roster.h"
#include "protocol/gbk.h"

using namespace sanguo;
using namespace sanguo::client;
using namespace sanguo::client::testing;

namespace {

const std::vector<GameObject>& roster() {
    static const std::vector<GameObject> r = buildGeneralRoster();
    return r;
}

const char* kConnectionFailure = "非常抱歉，连接服务器失败，请检查网络，如需重新游戏，请重启游戏后点击继续游戏。";

// "24" goes out every tick while the connection lasts. A "24" that cannot be sent is
// told once; the server's close after a "24" it received is the end of the game, not
// a failure of the network; once the connection is gone nothing more is sent.
TEST(Timer, APlayerWithoutGeneralsTellsTheServerEveryTickWhileTheConnectionLasts) {
    enum class End { serverCloses, sendsFail };
    struct Case {
        const char* name;
        int ticksBefore;  // ticks with the connection whole
        End end;
        bool failureTold;
    };
    const Case cases[] = {
        {"the server closes after 24", 2, End::serverCloses, false},
        {"sends fail after 24 went out", 2, End::sendsFail, false},
        {"the first 24 cannot be sent", 0, End::sendsFail, true},
        {"the connection closes before any 24", 0, End::serverCloses, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClientHarness h;
        h.loginContinued(500, 0, "", 7);
        h.ticks(c.ticksBefore);
        EXPECT_EQ(h.link.sent, std::vector<std::string>(static_cast<size_t>(c.ticksBefore), "24     7"));
        h.display.text = "非常不幸，你已经是孤家寡人了！游戏失败，连线已终止。";
        if (c.end == End::serverCloses)
            h.client.onClosed();
        else
            h.link.failing = true;
        h.ticks(3);
        EXPECT_EQ(h.link.sent.size(), static_cast<size_t>(c.ticksBefore));
        EXPECT_EQ(h.display.text == kConnectionFailure, c.failureTold) << h.display.text;
        const auto offline = std::count(h.sound.played.begin(), h.sound.played.end(), "offline");
        EXPECT_EQ(offline, c.end == End::serverCloses || c.failureTold ? 1 : 0);
    }
}

TEST(Timer, AHostNeverSendsOutOfGenerals) {
    ClientHarness h;
    h.client.startedHosting();
    h.ticks(3);
    EXPECT_TRUE(h.link.sent.empty());
    EXPECT_EQ(h.client.tickCount(), 3);
}

TEST(Timer, MusicLoopsUnlessPaused) {
    ClientHarness h;
    h.loginNew();
    EXPECT_EQ(h.music.left, 30);
    h.client.onKey(Control::list, Key{KeyCode::f10});
    EXPECT_EQ(h.music.left, 35);
    h.client.onCommand(Command::volumeDown);
    EXPECT_EQ(h.music.right, 30);
    h.music.current = MusicState::stopped;  // the piece played to its end
    h.ticks(1);
    EXPECT_EQ(h.music.current, MusicState::playing);
    h.client.onKey(Control::text, Key{KeyCode::f9});
    EXPECT_TRUE(h.client.menuState(Command::musicPause).ticked);
    h.music.current = MusicState::stopped;
    h.ticks(1);
    EXPECT_EQ(h.music.current, MusicState::stopped);
}

TEST(Connection, FailedSendAndClosedConnection) {
    ClientHarness h;
    h.loginNew();
    h.link.failing = true;
    h.client.onCommand(Command::playerList);
    EXPECT_EQ(h.display.text, kConnectionFailure);
    EXPECT_EQ(h.display.focus, RecordingDisplay::Focus::text);
    EXPECT_EQ(h.lastSound(), "offline");

    ClientHarness c;
    c.loginNew();
    c.display.text = "最后的文字";
    c.client.onClosed();
    EXPECT_EQ(c.lastSound(), "offline");
    EXPECT_FALSE(c.display.listShown);
    EXPECT_EQ(c.display.text, "最后的文字");
    EXPECT_FALSE(c.client.menuState(Command::newGame).enabled);
    c.onItem(1);  // the list is gone: nothing to act on
    EXPECT_EQ(c.client.listView(), generalsView);
}

// A connect that fails, told by the link as such or as a close before the connection
// was made: the failure text, and the player may try again.
TEST(Connection, AConnectThatFailsIsToldWithTheFailureText) {
    for (const bool toldAsClose : {false, true}) {
        SCOPED_TRACE(toldAsClose ? "told as a close" : "told as a failed connect");
        ClientHarness h;
        h.client.onStart();
        h.client.onCommand(Command::newGame);
        h.answer(Button::ok, "刘备");
        h.answer(Button::ok, "10.0.0.1");
        ASSERT_EQ(h.link.connects.size(), 1u);
        h.display.text.clear();
        if (toldAsClose)
            h.client.onClosed();
        else
            h.client.onConnectFailed();
        EXPECT_EQ(h.display.text, kConnectionFailure);
        EXPECT_EQ(h.display.focus, RecordingDisplay::Focus::text);
        EXPECT_EQ(h.lastSound(), "offline");
        EXPECT_TRUE(h.client.menuState(Command::newGame).enabled);
        EXPECT_TRUE(h.client.menuState(Command::continueGame).enabled);
    }
}

TEST(Password, BothBoxesRepeatUntilAValidConfirmedPassword) {
    ClientHarness h;
    h.loginNew("刘备", 1, 4);
    h.client.onCommand(Command::setPassword);
    const std::pair<std::string, std::string> refused[] = {
        {"abc", "abc"}, {"abcd", "abce"}, {"12345678901", "12345678901"}, {"", ""}, {"密码😀", "密码😀"}};
    for (const auto& [first, second] : refused) {
        EXPECT_EQ(h.lastQuestion().text, "请输入密码（4-10个字符）\r\n在您重新登录服务器并要获取先前的游戏记录时需要输入密码。");
        EXPECT_EQ(h.lastQuestion().title, "设置密码");
        EXPECT_EQ(h.lastQuestion().kind, QuestionKind::inputMasked);
        h.answer(Button::ok, first);
        EXPECT_EQ(h.lastQuestion().text, "请再次输入密码：");
        EXPECT_EQ(h.dialogs.asked[h.dialogs.asked.size() - 2].text == "输入的文字中有游戏无法使用的字符，请重新输入。",
                  !fitsGbk(first));
        EXPECT_EQ(h.lastQuestion().title, "确认密码");
        h.answer(Button::ok, second);
    }
    EXPECT_TRUE(h.link.sent.empty());
    h.answer(Button::ok, "密码12");
    h.answer(Button::ok, "密码12");
    EXPECT_EQ(h.lastSent(), "21     401密码12");
    h.client.onCommand(Command::setPassword);
    EXPECT_EQ(h.lastSound(), "busy");
}

TEST(Password, CancelLeavesThePasswordAsItWas) {
    ClientHarness h;
    h.loginNew();
    h.client.onCommand(Command::setPassword);
    h.answer(Button::ok, "abcd");
    const size_t asked = h.dialogs.asked.size();
    h.answer(Button::cancel);
    EXPECT_EQ(h.dialogs.asked.size(), asked);
    EXPECT_TRUE(h.link.sent.empty());
}

TEST(Menu, ShortcutsFollowTheirItems) {
    ClientHarness h;
    EXPECT_EQ(commandForShortcut(Key{KeyCode::letter, true, false, false, 'N'}), Command::newGame);
    EXPECT_EQ(commandForShortcut(Key{KeyCode::f1}), Command::playerList);
    EXPECT_EQ(commandForShortcut(Key{KeyCode::letter, false, false, false, 'N'}), std::nullopt);
    h.client.onKey(Control::list, Key{KeyCode::letter, true, false, false, 'N'});
    ASSERT_EQ(h.dialogs.asked.size(), 1u);  // Ctrl+N asks the nickname like the item
    h.loginNew();
    h.client.onKey(Control::list, Key{KeyCode::letter, true, false, false, 'N'});
    h.client.onKey(Control::list, Key{KeyCode::letter, true, false, false, 'C'});
    EXPECT_TRUE(h.dialogs.asked.empty());  // disabled after the login: the shortcut does nothing
    EXPECT_TRUE(h.link.connects.size() == 1);
}

TEST(Menu, TableAndStates) {
    // Every command is reachable from exactly one item, and every shortcut leads back to it.
    for (int c = 0; c <= static_cast<int>(Command::about); ++c) {
        int rows = 0;
        for (const MenuEntry& e : menuTable()) {
            if (e.command != static_cast<Command>(c)) continue;
            ++rows;
            if (const std::optional<Key> k = shortcutOf(*e.command)) EXPECT_EQ(commandForShortcut(*k), e.command) << e.caption;
        }
        EXPECT_EQ(rows, 1) << c;
    }

    ClientHarness h;
    h.client.startedHosting();
    EXPECT_EQ(h.client.menuState(Command::hostServer).caption, "查看/修改服务器参数(&S)");
    EXPECT_TRUE(h.client.menuState(Command::hostServer).enabled);
    for (Command c : {Command::newGame, Command::continueGame, Command::recommendedServers, Command::playerList,
                      Command::generalsList, Command::record})
        EXPECT_FALSE(h.client.menuState(c).enabled);
    EXPECT_FALSE(h.client.onCommand(Command::hostServer));
    EXPECT_FALSE(h.client.onCommand(Command::news));
    EXPECT_TRUE(h.link.sent.empty());
    EXPECT_TRUE(h.music.track.empty());
}

TEST(Menu, HelpLinksAndAbout) {
    ClientHarness h;
    h.random.next = {3};
    h.client.onCommand(Command::invitationCode);
    h.client.onCommand(Command::helpPage);
    h.client.onCommand(Command::homePage);
    const ClientConstants k;
    EXPECT_EQ(h.system.opened, (std::vector<std::string>{"https://chat.example.org/velmora/admin3", k.helpPage, k.homePage}));
    h.client.onCommand(Command::about);
    EXPECT_EQ(h.lastQuestion().title, "信息：");
    EXPECT_EQ(h.lastQuestion().text.rfind("三国Zorv\r\n版本：(V1.32\r\n作者：", 0), 0u);
}

TEST(Questions, ConnectAnswersAfterHostingBeganOnlyPlayBan) {
    ClientHarness h;
    h.client.onCommand(Command::newGame);
    h.client.startedHosting();
    h.answer(Button::ok, "张飞");
    EXPECT_EQ(h.sound.played, std::vector<std::string>{"ban"});
    EXPECT_TRUE(h.link.connects.empty());
}

TEST(Questions, ConnectAnswersAfterTheLoginOnlyPlayBan) {
    ClientHarness h;
    h.client.onCommand(Command::newGame);
    const int nicknameQuestion = h.lastQuestion().id;
    h.client.onCommand(Command::continueGame);  // replaces the first question
    h.answer(Button::ok, "10.0.0.1");
    h.receive("1704     4");
    h.answer(Button::ok, "刘备");
    h.answer(Button::ok, "");
    h.receive("1706     500       0" + armyItem(3, 50, 100));
    h.clearRecords();
    h.client.onAnswer(Answer{nicknameQuestion, Button::ok, "张飞"});
    EXPECT_EQ(h.sound.played, std::vector<std::string>{"ban"});
    EXPECT_TRUE(h.link.connects.size() == 1);
}

TEST(Battle, StartShowsTheGeneralsToSendOut) {
    ClientHarness h;
    h.random.cycle = true;  // the skill arrangement draws until a skill fits
    h.loginContinued(500, 0, armyItem(5, 9, 100) + armyItem(7, 60, 100), 4);
    h.receive("1705    12张飞");
    EXPECT_EQ(h.client.localPlayer().mode, 1);
    EXPECT_EQ(h.client.localPlayer().opponentNumber, 12);
    EXPECT_EQ(h.client.localPlayer().opponentNickname, "张飞");
    EXPECT_EQ(h.display.text, "开始战斗！");
    EXPECT_EQ(h.display.header, "共有2名将领，黄金500两，按空格查看信息，按回车键出战！");
    EXPECT_EQ(h.client.listView(), generalsView);
    EXPECT_EQ(h.music.track, "battle");

    // A general with 9 stamina cannot go out; one with 60 can.
    h.clearRecords();
    h.onItem(1);
    EXPECT_EQ(h.display.text, roster()[4].name() + "已经奄奄一息，无法出战了！");
    EXPECT_EQ(h.sound.played, (std::vector<std::string>{"p" + std::to_string(roster()[4].voice()) + "_hurt", "ban"}));
    h.onItem(2);
    EXPECT_EQ(h.lastSent(), "19     4    1206" "7");
    EXPECT_EQ(h.display.text, "你派" + roster()[6].name() + "出战！\r\n现在就等对方派将吧！\r\n如果对方45秒内没有反映，则自动离开战场。");
    EXPECT_FALSE(h.display.listEnabled);
    EXPECT_EQ(h.client.battle().myGeneral.number(), 7);

    // In battle the news is refused and the generals command shows nothing while a general is out.
    h.clearRecords();
    h.client.onCommand(Command::news);
    EXPECT_EQ(h.lastSound(), "ban");
    h.receive("19    1206" "30");
    EXPECT_EQ(h.client.battle().enemyGeneral.number(), 30);
    EXPECT_EQ(h.client.battle().enemyGeneral.name(), roster()[29].name());
    // Both generals are out: the engagement begins with the skill arrangement.
    EXPECT_EQ(h.sound.played, (std::vector<std::string>{"ban", "challenge", "p" + std::to_string(roster()[29].voice()) + "_shout",
                                                        "arrangeskills"}));
    EXPECT_EQ(h.client.listView(), skillChoiceView);
}

TEST(Battle, RelayedBattleMessagesOutsideABattleAreIgnored) {
    ClientHarness h;
    h.loginNew();
    h.receive("19    1206" "30");
    EXPECT_EQ(h.client.battle().enemyGeneral.number(), 0);
    EXPECT_TRUE(h.sound.played.empty());
}

}  // namespace
