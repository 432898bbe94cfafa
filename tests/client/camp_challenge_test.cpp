/*
 * Drives one client through the camp menu, the challenge roads and a lost connection, checking
 * what the player hears and reads, what goes to the server and what state remains. Each test logs
 * a harness in, acts through items, keys, answers or received messages, then reads the recording
 * fakes. Requests made in quick succession are refused with "busy", so tests that act repeatedly
 * let two ticks pass in between.
 */
#include <gtest/gtest.h>

#include <functional>

#include "../fakes/player_ports.h"
#include "data/roster.h"

using namespace sanguo;
using namespace sanguo::client;
using namespace sanguo::client::testing;

namespace {

// Built once and shared by the tests. General n stands at index n - 1.
const std::vector<GameObject>& roster() {
    static const std::vector<GameObject> r = buildGeneralRoster();
    return r;
}

// The sound file name of a general's voice: the roster number is turned into an index, and that
// entry's voice number goes between "p" and the ending.
std::string voice(int rosterNumber, const std::string& ending) {
    return "p" + std::to_string(roster()[static_cast<size_t>(rosterNumber - 1)].voice()) + "_" + ending;
}

// A player with general 5 (wounded or not) and general 7, in the camp menu of general 5.
struct Camp {
    ClientHarness h;
    // A third general, when asked for, is number 8. Wounded means stamina 10 and 100 troops
    // together, so one flag opens both treatment and enlisting; otherwise both stand at their
    // maximum and both are refused. Records are cleared last, leaving a test just what its own
    // action causes.
    Camp(int gold, int score, bool wounded, int generals = 2) {
        const GameObject& g = roster()[4];
        // maxTroops() counts hundreds, while the army item takes single men.
        std::string army = armyItem(5, wounded ? 10 : g.maxStamina(), wounded ? 100 : g.maxTroops() * 100);
        for (int i = 1; i < generals; ++i) army += armyItem(6 + i, 50, 100);
        h.loginContinued(gold, score, army, 4);
        h.onItem(1);
        h.clearRecords();
    }
};

TEST(Camp, MenuOfAGeneral) {
    Camp c(300, 0, true);
    EXPECT_EQ(c.h.client.listView(), campMenuView);
    EXPECT_EQ(c.h.display.header, "黄金300两，你要让" + roster()[4].name() + "做什么？");
    EXPECT_EQ(c.h.display.itemTexts(),
              (std::vector<std::string>{"1. 招贤纳士（50两黄金）", "2. 治疗伤势（20两黄金）", "3. 招兵买马（20两黄金）", "返回"}));
    EXPECT_EQ(c.h.display.itemValues(), (std::vector<int>{1, 1, 1, 1}));
}

TEST(Camp, ActionsAndTheirRefusals) {
    const GameObject& g = roster()[4];
    struct Case {
        std::string name;
        int gold, score;
        bool wounded;
        int generals;
        int entry;
        std::vector<std::string> sounds;
        std::string sent;  // "-": nothing sent; empty: not looked at
        int goldAfter;
    };
    // The prices are met exactly and missed by one: 50 gold recruits and leaves 0, 49 does not.
    // With 19 gold at full stamina the answer is "broken" and not "ban", so gold is looked at
    // before need. Two generals may recruit at score 0, but with three it takes a score of 200.
    // The recruit message holds the general in three places, the gold left in eight, then the
    // ranks of generals 5 and 7 added up.
    const Case cases[] = {
        {"recruit with exactly 50", 50, 0, false, 2, 1, {}, "20  5       0" + std::to_string(g.rank() + roster()[6].rank()), 0},
        {"recruit with 49", 49, 0, false, 2, 1, {"broken", voice(5, "surprise")}, "-", 49},
        {"treat with exactly 20", 20, 0, true, 2, 2, {"cure", voice(5, "groan")}, "", 0},
        {"treat at full stamina", 500, 0, false, 2, 2, {"ban"}, "-", 500},
        {"treat with too little gold at full stamina", 19, 0, false, 2, 2, {"broken", voice(5, "surprise")}, "-", 19},
        {"enlist", 100, 0, true, 2, 3, {"recruit", voice(5, "laugh")}, "", 80},
        {"enlist at full troops", 100, 0, false, 2, 3, {"ban"}, "-", 100},
        {"recruit limit at score 199", 500, 199, false, 3, 1, {"ban"}, "-", 500},
        {"recruit at score 200", 500, 200, false, 3, 1, {}, "", 450},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh login for each case, since a success changes gold and army.
        Camp c(k.gold, k.score, k.wounded, k.generals);
        c.h.onItem(k.entry);
        EXPECT_EQ(c.h.sound.played, k.sounds);
        EXPECT_EQ(c.h.client.localPlayer().gold, k.goldAfter);
        if (k.sent == "-") {
            EXPECT_TRUE(c.h.link.sent.empty());
        } else if (!k.sent.empty()) {
            EXPECT_EQ(c.h.lastSent(), k.sent);
        }
    }
}

TEST(Camp, TreatmentHealsReportsAndRewritesTheHeader) {
    Camp c(100, 0, true);
    const GameObject& g = roster()[4];
    c.h.onItem(2);
    EXPECT_EQ(c.h.client.myGenerals()[0].stamina(), g.maxStamina());
    EXPECT_EQ(c.h.display.text, "刘备派太医为" + g.name() + "开方敷药，包扎伤口，接骨疗伤，果然手到病除，" + g.name() +
                                    "很快就恢复了健康。");
    char report[64];
    // Player 4 in six places, "03", then general, stamina, troops and gold in fixed widths. Gold
    // is 100 - 20 = 80; the troops stay at 100 because treatment heals stamina alone.
    std::snprintf(report, sizeof report, "21     403%3d%3d%5d%8d", 5, g.maxStamina(), 100, 80);
    EXPECT_EQ(c.h.lastSent(), report);
    EXPECT_EQ(c.h.display.header, "黄金80两，你要让" + g.name() + "做什么？");
}

TEST(Camp, RecruitLimitIsExplained) {
    // Gold is plentiful here, so the score of 0 with three generals is what stands in the way.
    Camp c(500, 0, false, 3);
    c.h.onItem(1);
    EXPECT_EQ(c.h.display.text, "你的临战经验积累太少，暂时不能招贤纳士！");
    EXPECT_TRUE(c.h.link.sent.empty());
}

// Going back is paced like a request: the second return in the same tick is refused and the menu
// stays open, while opening the menu in between is not held up.
TEST(Camp, BackTwiceWithinATickIsBusy) {
    Camp c(500, 0, false);
    c.h.onItem(4);
    EXPECT_EQ(c.h.client.listView(), generalsView);
    c.h.onItem(1);  // the camp menu again
    c.h.onItem(4);
    EXPECT_EQ(c.h.lastSound(), "busy");
    EXPECT_EQ(c.h.client.listView(), campMenuView);
}

TEST(Challenge, EscCyclesTheModeAndReportsIt) {
    ClientHarness h;
    h.loginNew("刘备", 1, 4);
    struct Step {
        std::string sound, text, sent;
    };
    // The last digit sent is the new mode, so Escape leads from 0 to 2, then 3, then 0 again.
    const Step steps[] = {
        {"inbusy", "你高挂免战牌，现在可以安心专注于内政了。", "21     4042"},
        {"hidden", "你的军队退到了深山密林之中，现在别人找不到你了。", "21     4043"},
        {"norm", "你的军队恢复了常态，现在可以接受别人的挑战了。", "21     4040"},
    };
    for (const Step& s : steps) {
        h.key(Control::list, KeyCode::escape);
        EXPECT_EQ(h.lastSound(), s.sound);
        EXPECT_EQ(h.display.text, s.text);
        EXPECT_EQ(h.display.focus, RecordingDisplay::Focus::text);
        EXPECT_EQ(h.lastSent(), s.sent);
        h.key(Control::text, KeyCode::escape);  // within the same tick
        EXPECT_EQ(h.lastSound(), "busy");
        // Lets the pause run out, or the next step's Escape would be refused as well.
        h.ticks(2);
    }
    // One report for each step: the refused presses sent nothing.
    EXPECT_EQ(h.link.sent.size(), 3u);
}

TEST(Challenge, ChallengingAPlayerAndItsRefusals) {
    struct Case {
        int escapes;  // mode changes before the challenge
        int item;
        std::string text, sound, sent;
    };
    // Item 2 is the player himself, number 4, and item 3 carries the truce suffix in its name. The
    // last case picks item 2 again after one Escape and gets the text about hiding, so one's own
    // mode is checked before the choice.
    const Case cases[] = {
        {0, 1, "", "challenge", "16张飞"},
        {0, 2, "不能选择自己！", "ban", ""},
        {0, 3, "对方已经挂起免战牌，无法向他发起挑战。", "ban", ""},
        {1, 2, "你这样躲躲藏藏的，是没有资格向别人发起挑战的！", "ban", ""},
    };
    for (const Case& c : cases) {
        ClientHarness h;
        h.loginNew("刘备", 1, 4);
        for (int i = 0; i < c.escapes; ++i) {
            h.key(Control::text, KeyCode::escape);
            h.ticks(2);
        }
        h.receive("13张飞\t3\t刘备\t4\t关羽_免战\t9\t");
        h.clearRecords();
        // clearRecords() leaves the display text standing, and the first case expects no text at
        // all.
        h.display.text.clear();
        h.onItem(c.item);
        EXPECT_EQ(h.display.text, c.text);
        EXPECT_EQ(h.lastSound(), c.sound);
        EXPECT_EQ(h.lastSent(), c.sent);
    }
}

TEST(Challenge, RefusedAtOnceByTheServer) {
    const std::pair<std::string, std::string> cases[] = {
        {"1", "对方已在战斗中，不能再挑战他了！"},
        {"2", "对方已挂起免战牌，无法挑战他了。"},
        {"3", "对方不见了……"},
    };
    for (const auto& [reason, text] : cases) {
        ClientHarness h;
        h.loginNew();
        // Leaves mode 0 first, so that the check below shows the refusal bringing it back.
        h.key(Control::text, KeyCode::escape);
        h.receive("1202" + reason);
        EXPECT_EQ(h.display.text, text);
        EXPECT_EQ(h.lastSound(), "no");
        EXPECT_EQ(h.client.localPlayer().mode, 0);
    }
}

TEST(Challenge, BeingChallengedAsksAndAnswers) {
    ClientHarness h;
    h.loginNew("刘备", 1, 4);
    h.receive("16张飞");
    EXPECT_EQ(h.lastSound(), "challenge");
    EXPECT_EQ(h.lastQuestion().kind, QuestionKind::messageOkCancel);
    EXPECT_EQ(h.lastQuestion().title, "挑战");
    EXPECT_EQ(h.lastQuestion().text, "有一位名叫张飞的玩家向你发起挑战，是否接受？");
    // Messages go on being handled while the question is open.
    h.receive("11新闻");
    EXPECT_EQ(h.display.text, "新闻");
    h.answer(Button::ok);
    // Accepting names the challenger after "18". Refusing goes out as "1411", the player's own
    // number in six places and the challenger's name.
    EXPECT_EQ(h.lastSent(), "18张飞");

    h.receive("16关羽");
    h.answer(Button::cancel);
    EXPECT_EQ(h.lastSent(), "1411     4关羽");
    EXPECT_EQ(h.client.localPlayer().mode, 0);
}

TEST(Challenge, AnswerAfterTheChallengeIsVoidOnlyPlaysBan) {
    // A newer challenge replaces the older one; a battle or a lost connection voids it.
    for (int road = 0; road < 3; ++road) {
        ClientHarness h;
        h.loginNew("刘备", 1, 4);
        h.receive("16张飞");
        // Kept because on the first road a newer question becomes the last one, and the late
        // answer must name the old one.
        const int first = h.lastQuestion().id;
        if (road == 0) h.receive("16关羽");
        if (road == 1) h.receive("1705     9赵云");
        if (road == 2) h.client.onClosed();
        h.clearRecords();
        h.client.onAnswer(Answer{first, Button::ok, {}});
        EXPECT_EQ(h.sound.played, std::vector<std::string>{"ban"});
        EXPECT_TRUE(h.link.sent.empty());
    }
}

// A message that cannot be sent leaves everything as it was: the failure is told,
// no gold is taken, nothing is healed or enlisted, the mode stays, no success is told.
TEST(ConnectionLost, AnActionWhoseMessageCannotBeSentIsToldAndChangesNothing) {
    struct Case {
        const char* name;
        std::function<void(ClientHarness&)> before;  // with the connection whole
        std::function<void(ClientHarness&)> act;     // with every send failing
    };
    const auto nothing = [](ClientHarness&) {};
    const Case cases[] = {
        {"recruit", nothing, [](ClientHarness& h) { h.onItem(1); }},
        {"treat", nothing, [](ClientHarness& h) { h.onItem(2); }},
        {"enlist", nothing, [](ClientHarness& h) { h.onItem(3); }},
        {"truce", nothing, [](ClientHarness& h) { h.key(Control::list, KeyCode::escape); }},
        {"accept a challenge", [](ClientHarness& h) { h.receive("16张飞"); },
         [](ClientHarness& h) { h.answer(Button::ok); }},
        {"refuse a challenge", [](ClientHarness& h) { h.receive("16张飞"); },
         [](ClientHarness& h) { h.answer(Button::cancel); }},
        {"password",
         [](ClientHarness& h) {
             // The password is typed twice. The first entry is answered while the connection is
             // whole; the repeated one triggers the send.
             h.client.onCommand(Command::setPassword);
             h.answer(Button::ok, "abcd");
         },
         [](ClientHarness& h) { h.answer(Button::ok, "abcd"); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Gold, score and wounds allow each of these actions, so the failing send is the one
        // obstacle. Stamina 10 and troops 100 are the wounded values, which must still be there at
        // the end.
        Camp c(500, 200, true);
        k.before(c.h);
        c.h.link.sent.clear();
        c.h.sound.played.clear();
        // Set after the preparation, which needs working sends, and after the records are cleared.
        c.h.link.failing = true;
        k.act(c.h);
        EXPECT_EQ(c.h.display.text, "非常抱歉，连接服务器失败，请检查网络，如需重新游戏，请重启游戏后点击继续游戏。");
        // The whole list is compared, so a success sound before or after "offline" would fail the
        // test.
        EXPECT_EQ(c.h.sound.played, std::vector<std::string>{"offline"});
        EXPECT_EQ(c.h.client.localPlayer().gold, 500);
        EXPECT_EQ(c.h.client.localPlayer().mode, 0);
        EXPECT_EQ(c.h.client.myGenerals().size(), 2u);
        EXPECT_EQ(c.h.client.myGenerals()[0].stamina(), 10);
        EXPECT_EQ(c.h.client.myGenerals()[0].troops(), 100);
    }
}

}  // namespace
