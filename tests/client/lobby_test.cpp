/*
 * Covers what a logged-in player does and receives outside battle: the player list, news paging,
 * server texts, messages relayed from other players, and the records. Tests log a harness in, feed
 * it commands, keys or raw server messages, and compare display, sounds, list rows and sent
 * messages. Malformed messages must leave no trace, which is why many checks are that nothing was
 * played or sent.
 */
#include <gtest/gtest.h>

#include "../fakes/player_ports.h"
#include "data/notices.h"
#include "data/roster.h"

using namespace sanguo;
using namespace sanguo::client;
using namespace sanguo::client::testing;

namespace {

// Built once for all tests; general n is found at index n - 1.
const std::vector<GameObject>& roster() {
    static const std::vector<GameObject> r = buildGeneralRoster();
    return r;
}

// The payload is name and number in turn, each closed by a tab. A suffix such as the truce mark
// stays part of the name shown, and an empty payload still opens the list, with a count of 0.
TEST(PlayerList, ListsPlayersWithTheirNumbersAndCountsThem) {
    struct Case {
        std::string payload;
        std::vector<std::string> texts;
        std::vector<int> values;
        std::string count;
    };
    const Case cases[] = {
        {"张飞\t3\t关羽_免战\t12\t", {"张飞", "关羽_免战"}, {3, 12}, "2"},
        {"", {}, {}, "0"},
    };
    for (const Case& c : cases) {
        ClientHarness h;
        h.loginNew();
        // Forgets the clock start of the login, so the period seen later comes from the list.
        h.clock.periods.clear();
        h.receive("13" + c.payload);
        EXPECT_EQ(h.display.header, "当前战场上共有" + c.count + "位玩家，请选择一位，按空格键查看信息，按回车键挑战对方！");
        EXPECT_EQ(h.display.itemTexts(), c.texts);
        EXPECT_EQ(h.display.itemValues(), c.values);
        EXPECT_EQ(h.client.listView(), playersView);
        EXPECT_EQ(h.display.focus, RecordingDisplay::Focus::list);
        EXPECT_EQ(h.clock.periods, std::vector<int>{1000});
        EXPECT_EQ(h.lastSound(), "list");
    }
}

TEST(PlayerList, AListNamingANumberOutsideTheRegistryIsIgnoredWhole) {
    ClientHarness h;
    h.loginNew();
    // The first entry is valid and 0 is not; showing the first alone would be wrong.
    h.receive("13张飞\t3\t关羽\t0\t");
    EXPECT_NE(h.client.listView(), playersView);
    EXPECT_TRUE(h.sound.played.empty());
}

// A second request has to wait two ticks. The refused attempts do not lengthen the wait: with one
// at the start and one after the first tick, the request after the second tick still goes out.
TEST(Lobby, RequestsArePacedByTheRequestPause) {
    ClientHarness h;
    h.loginNew("刘备", 1, 4);
    h.client.onCommand(Command::playerList);
    EXPECT_EQ(h.lastSent(), "14list");
    h.client.onCommand(Command::playerList);
    EXPECT_EQ(h.lastSound(), "busy");
    EXPECT_EQ(h.link.sent.size(), 1u);
    h.ticks(1);
    h.client.onCommand(Command::playerList);
    EXPECT_EQ(h.link.sent.size(), 1u);  // one tick is not enough
    h.ticks(1);
    h.receive("13张飞\t9\t");
    h.onItem(1, KeyCode::space);
    // Own number 4 and the chosen player's 9 in six places each, then "01", the request for a
    // record.
    EXPECT_EQ(h.lastSent(), "19     4     901");
}

TEST(Lobby, NewsPagingKeys) {
    struct Case {
        int startPage;
        KeyCode key;
        bool ctrl;
        int page;
    };
    // Page down from 0 stays at 0, whereas from -1 it goes on to -2 and page up leads back to 0.
    // The negative pages are entered with Ctrl+Home, which goes to -1 from page 3 as well.
    const Case cases[] = {
        {-1, KeyCode::pageDown, false, -2}, {-1, KeyCode::pageUp, false, 0}, {0, KeyCode::pageDown, false, 0},
        {3, KeyCode::pageUp, false, 4},     {3, KeyCode::end, true, 0},     {3, KeyCode::home, true, -1},
    };
    for (const Case& c : cases) {
        ClientHarness h;
        h.loginNew();
        // Brings the client to the starting page by keys, with two ticks after each so that no
        // request is refused.
        if (c.startPage == -1) {
            h.key(Control::text, KeyCode::home, true);
            h.ticks(2);
        }
        for (int i = 0; i < c.startPage; ++i) {
            h.key(Control::text, KeyCode::pageUp);
            h.ticks(2);
        }
        h.link.sent.clear();
        h.key(Control::text, c.key, c.ctrl);
        EXPECT_EQ(h.client.newsPage(), c.page);
        EXPECT_EQ(h.lastSent(), "1412" + std::to_string(c.page));
    }
}

// Two presses in one tick: the first asks for page 1, the second is refused, yet the page stands
// at 2. The news command then asks for page 0 whatever page was reached.
TEST(Lobby, NewsPageMovesEvenWhenTheRequestIsRefused) {
    ClientHarness h;
    h.loginNew();
    h.key(Control::text, KeyCode::pageUp);
    h.key(Control::text, KeyCode::pageUp);
    EXPECT_EQ(h.client.newsPage(), 2);
    EXPECT_EQ(h.link.sent, std::vector<std::string>{"14121"});
    EXPECT_EQ(h.lastSound(), "busy");
    h.ticks(2);
    h.client.onCommand(Command::news);
    EXPECT_EQ(h.lastSent(), "14120");
}

TEST(Lobby, HeaderItemDoesNothingInEveryView) {
    ClientHarness h;
    h.loginNew();
    for (KeyCode k : {KeyCode::enter, KeyCode::space}) {
        h.onItem(0, k);
        h.receive("13张飞\t3\t");
        h.clearRecords();
        h.onItem(0, k);
        // A key pressed with the selection at -1 must do as little as one on the header.
        h.display.selected = -1;
        h.key(Control::list, k);
        EXPECT_TRUE(h.link.sent.empty());
        EXPECT_TRUE(h.sound.played.empty());
        EXPECT_EQ(h.client.listView(), playersView);
    }
}

TEST(ServerTexts, InfoNoticeAndError) {
    ClientHarness h;
    h.loginNew();
    h.receive("11密码设置成功！");
    EXPECT_EQ(h.display.text, "密码设置成功！");
    EXPECT_EQ(h.display.caret, Caret::end);
    EXPECT_EQ(h.display.focus, RecordingDisplay::Focus::text);
    EXPECT_EQ(h.lastSound(), "message");

    // Notices are counted from 1, so 3 is the entry at index 2.
    h.receive("263");
    EXPECT_EQ(h.display.text, "Zorv昭告：" + std::string(noticeTexts()[2]));
    EXPECT_EQ(h.lastSound(), "notice");

    h.clearRecords();
    for (const char* bad : {"260", "266", "26x"}) h.receive(bad);
    EXPECT_TRUE(h.sound.played.empty());  // outside the table: ignored
    EXPECT_EQ(h.display.text, "Zorv昭告：" + std::string(noticeTexts()[2]));

    // An error comes as a message box, unlike the info and notice texts, which go to the text
    // area.
    h.receive("00没有找到对方！");
    EXPECT_EQ(h.lastQuestion().kind, QuestionKind::messageOk);
    EXPECT_EQ(h.lastQuestion().text, "没有找到对方！");
    EXPECT_EQ(h.lastQuestion().title, "");
}

TEST(ServerTexts, UnknownCodesAndNumbersOutsideTheirTablesAreIgnored) {
    ClientHarness h;
    h.loginNew();
    h.display.text = "before";
    // Unknown codes, and numbers outside their tables (no general 0 or 402, no player 0).
    for (const char* m : {"99abc", "1799", "12zz", "1", "", "1703402", "1703  0", "1705     0张飞", "19     0041"})
        h.receive(m);
    EXPECT_EQ(h.display.text, "before");
    EXPECT_TRUE(h.sound.played.empty());
    EXPECT_TRUE(h.link.sent.empty());
    // The one general of the login: numbers 402 and 0 added nobody.
    EXPECT_EQ(h.client.myGenerals().size(), 1u);
    EXPECT_EQ(h.client.localPlayer().mode, 0);
}

TEST(Relay, RecordRequestIsAnsweredWithTheRecordAndTheRequesterFieldAsReceived) {
    ClientHarness h;
    h.loginContinued(800, 50, armyItem(5, 40, 300) + armyItem(7, 80, 1200), 4);
    // Player 12 asks for the record. The answer starts with the own number 4, repeats the field of
    // the asker as it came and ends its head with "04".
    h.receive("19    1201");
    const std::string expected = "19     4    1204刘备总共得分50，黄金800两。\r\n一共经历了0场战役，胜仗0次，败仗0次，逃跑0次，投降0次。\r\n帐下共有2名将士：\r\n" +
                                 roster()[4].name() + "，体力40，带兵300，\r\n" + roster()[6].name() + "，体力80，带兵1200，";
    EXPECT_EQ(h.lastSent(), expected);

    h.clearRecords();
    h.receive("19    1201x");  // "01" followed by more is no record request
    h.receive("19    1277");   // a sub-code the game does not have
    EXPECT_TRUE(h.link.sent.empty());
}

TEST(Relay, RecordTextIsShownAndATauntIsAppendedInTheRosterGeneralsVoice) {
    ClientHarness h;
    h.loginNew();
    h.receive("19     904敌人的战绩");
    EXPECT_EQ(h.display.text, "敌人的战绩");
    EXPECT_EQ(h.lastSound(), "message");

    // After sender 9 and "02" come the general in three places and one digit for the taunt:
    // general 12 with 0 groans, and general 3 with 3 below whistles.
    h.receive("19     902 120");
    const GameObject& g = roster()[11];
    EXPECT_EQ(h.display.text, "敌人的战绩\r\n" + g.name() + "对着你哼出声来，似乎是伤痛难忍。");
    EXPECT_EQ(h.lastSound(), "p" + std::to_string(g.voice()) + "_hurt");
    h.receive("19     902  33");
    EXPECT_EQ(h.lastSound(), "p" + std::to_string(roster()[2].voice()) + "_whistle");

    h.clearRecords();
    h.receive("19     902402" "1");  // no general 402
    // The rest of an "03" message names a sound. One written as a path plays nothing, while the
    // plain name below is played.
    h.receive("19     903../../secret");
    EXPECT_TRUE(h.sound.played.empty());
    h.receive("19     903giggle");
    EXPECT_EQ(h.lastSound(), "giggle");
}

// Here the generals are merely counted, whereas the answer to another player's request lists each
// of them.
TEST(Records, RecordOutsideBattleListsTheNumberOfGeneralsAndTheRecordLines) {
    ClientHarness h;
    h.loginNew("刘备", 1);
    h.client.onCommand(Command::record);
    EXPECT_EQ(h.display.text,
              "刘备总共得分0，黄金500两。\r\n一共经历了0场战役，胜仗0次，败仗0次，逃跑0次，投降0次。\r\n帐下共有1名将士。\r\n"
              "本次连线时间：2026-12-13 23:00:00。\r\n");
    EXPECT_EQ(h.lastSound(), "check");
}

TEST(Records, CampCardOnSpaceInTheGeneralsList) {
    ClientHarness h;
    h.loginContinued(800, 50, armyItem(5, 40, 300));
    h.onItem(1, KeyCode::space);
    const GameObject& g = roster()[4];
    // Found at position 0, so the card must begin with this text.
    EXPECT_EQ(h.display.text.rfind(g.name() + "：\r\n" + g.description() + "\r\n所属：", 0), 0u);
    EXPECT_NE(h.display.text.find("体力：40/" + std::to_string(g.maxStamina()) + "，兵力：300/" +
                                  std::to_string(g.maxTroops() * 100) + "，\r\n武力："),
              std::string::npos);
    EXPECT_EQ(h.lastSound(), "check");
}

TEST(Records, ScoreReportNeedsScoreAndGenerals) {
    struct Case {
        int score, generals;
        std::string text, sound;
    };
    // Both limits are inclusive: 999 points or 9 generals are refused, while 1000 and 10 together
    // pass.
    const Case cases[] = {
        {999, 10, "你的得分太少了，还是别拿出来显摆了吧～", "no"},
        {1000, 9, "你手下的将士不多，还是低调点，免得招来杀生之祸～", "no"},
        {1000, 10, "", ""},
    };
    for (const Case& c : cases) {
        ClientHarness h;
        std::string army;
        for (int i = 1; i <= c.generals; ++i) army += armyItem(i, 50, 100);
        h.loginContinued(20, c.score, army);
        h.display.text.clear();
        h.client.onCommand(Command::reportScore);
        EXPECT_EQ(h.display.text, c.text);
        EXPECT_EQ(h.lastSound(), c.sound);
        // A refusal ends here; the clipboard and the question belong to the accepted report.
        if (!c.text.empty()) continue;
        std::string names;
        for (int i = 0; i < 10; ++i) names += roster()[static_cast<size_t>(i)].name() + "，";
        const ClientConstants k;
        // Score and gold are added to the first constant, and the sum is multiplied by the number
        // of generals plus the second.
        const std::string code = std::to_string((1000 + 20 + k.scoreCodeA) * (10 + k.scoreCodeB));
        EXPECT_EQ(h.system.clipboard, "三国Zorv人物刘备，得分：1000，黄金：20两。\r\n手下云集了10名将士：" + names +
                                          "\r\nZorv识别码：" + code + "。\r\n最后一次连线的战况：\r\n\r\n本次连线时间：2026-12-13 23:00:00。\r\n");
        EXPECT_EQ(h.lastQuestion().kind, QuestionKind::messageYesNoCancel);
        h.answer(Button::yes);
        EXPECT_EQ(h.system.opened, std::vector<std::string>{k.reportThread});
    }
    // Without a login the command is refused before score or generals matter.
    ClientHarness nobody;
    nobody.client.onCommand(Command::reportScore);
    EXPECT_EQ(nobody.lastSound(), "ban");
}

}  // namespace
