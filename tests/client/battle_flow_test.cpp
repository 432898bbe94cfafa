// The battle flow of one player's program against a scripted opponent: the time
// limits, the opponent's choice that comes early, forged choices and generals,
// the end of an engagement with and without its confirmation, flight, retreat,
// and the round's playback on the panned sound buffers.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "battle/playback.h"
#include "../fakes/player_ports.h"

using namespace sanguo;
using namespace sanguo::client;
using namespace sanguo::client::testing;

namespace {

constexpr int kMine = 12;   // 曹昂: loyalty 100, he never gives up
constexpr int kFoe = 186;   // 吕布: force 100, prestige 40; his only special skill is 48

// A sub-message of the opponent, player 9, as the server passes it on.
std::string relay(const std::string& sub, const std::string& data) { return "19     9" + sub + data; }

std::string choice(int tableKind, int skill, int attack) {
    char data[32];
    std::snprintf(data, sizeof data, "%1d%3d%d", tableKind, skill, attack);
    return relay("07", data);
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }
bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

struct Battle : ClientHarness {
    Battle() { random.cycle = true; }

    // Player 4 with this army in a battle against player 9; the clock has run one tick.
    void start(int myStamina = 68) {
        loginContinued(5000, 0, armyItem(kMine, myStamina, 4000) + armyItem(11, 60, 3000));
        ticks(1);
        receive("1705     9吕布");
    }
    // Both generals in the field: the first round's skill choice.
    void engage(int myStamina = 68) {
        start(myStamina);
        onItem(1);
        receive(relay("06", std::to_string(kFoe)));
        clearRecords();
    }
    bool heard(const std::string& name) const {
        return std::find(sound.played.begin(), sound.played.end(), name) != sound.played.end();
    }
    const BattleState& state() const { return client.battle().state; }
};

// ------------------------------------------------------------------ time limits

TEST(BattleFlow, TimeLimitsOnTheGameClock) {
    const std::function<void(Battle&)> choosing = [](Battle& b) { b.engage(); };
    const std::function<void(Battle&)> foeOut = [](Battle& b) {
        b.start();
        b.receive(relay("06", std::to_string(kFoe)));
        b.clearRecords();
    };
    const std::function<void(Battle&)> chosen = [](Battle& b) {
        b.engage();
        b.onItem(1);
        b.clearRecords();
    };
    const std::function<void(Battle&)> sentOut = [](Battle& b) {
        b.start();
        b.onItem(1);
        b.clearRecords();
    };
    const std::string gone = "很抱歉，对方断线了！";
    struct Case {
        const char* name;
        std::function<void(Battle&)> setup;
        int ticks;
        bool heartbeat;
        std::string sent;  // the last message sent, empty for none
        int view, mode;
        std::string textEnd;
    } cases[] = {
        {"skill choice, 24 ticks", choosing, 24, false, "", skillChoiceView, 1, ""},
        {"skill choice, 25 ticks", choosing, 25, true, "", skillChoiceView, 1, ""},
        {"skill choice, 29 ticks", choosing, 29, true, "", skillChoiceView, 1, ""},
        {"skill choice, 30 ticks: the first skill", choosing, 30, true, "19     4     9071  1", skillChoiceView, 1,
         "如果对方45秒内没有出招，则自动离开战场。"},
        {"opponent's general out, 25 ticks", foeOut, 25, true, "", generalsView, 1, ""},
        {"opponent's general out, 30 ticks: the first general", foeOut, 30, true,
         "19     4     906" + std::to_string(kMine), skillChoiceView, 1, ""},
        {"skill chosen, 44 ticks of silence", chosen, 44, false, "", skillChoiceView, 1, ""},
        {"skill chosen, 45 ticks of silence", chosen, 45, false, "25     4     9", battleEndView, 0, gone},
        {"general out, 45 ticks of silence", sentOut, 45, false, "25     4     9", battleEndView, 0, gone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battle b;
        c.setup(b);
        b.ticks(c.ticks);
        EXPECT_EQ(b.heard("heartbeat"), c.heartbeat);
        if (c.sent.empty())
            EXPECT_TRUE(b.link.sent.empty()) << b.lastSent();
        else
            EXPECT_TRUE(startsWith(b.lastSent(), c.sent)) << b.lastSent();
        EXPECT_EQ(b.client.listView(), c.view);
        EXPECT_EQ(b.client.localPlayer().mode, c.mode);
        EXPECT_TRUE(endsWith(b.display.text, c.textEnd)) << b.display.text;
    }
}

// ------------------------------------------------------------------ the opponent's choice

TEST(BattleFlow, AnEarlyChoiceIsHeldUntilTheTurnBegins) {
    Battle b;
    b.engage();
    b.onItem(1);
    b.receive(choice(1, 1, 100));
    ASSERT_EQ(b.client.listView(), roundPlaybackView);
    EXPECT_EQ(b.clock.periods.back(), 80);
    // The opponent's playback ended first: his choice of round 2 comes during ours.
    b.receive(choice(1, 3, 150));
    EXPECT_TRUE(b.client.battle().choiceHeld());
    EXPECT_EQ(b.state().enemySkill.number(), 1);  // the round played back keeps its own
    EXPECT_EQ(b.state().roundNumber, 1);
    b.ticks(79);
    EXPECT_EQ(b.client.listView(), roundPlaybackView);
    b.ticks(1);
    ASSERT_EQ(b.client.listView(), skillChoiceView);
    EXPECT_EQ(b.lastSound(), "turnbegin");
    EXPECT_EQ(b.clock.periods.back(), 1000);
    EXPECT_FALSE(b.client.battle().choiceHeld());
    EXPECT_EQ(b.state().enemySkill.number(), 3);
    // The local choice now resolves round 2 with the held one.
    b.onItem(1);
    EXPECT_EQ(b.client.listView(), roundPlaybackView);
    EXPECT_EQ(b.state().roundNumber, 2);
    EXPECT_NE(b.display.text.find("对吕布一招千钧一击！"), std::string::npos) << b.display.text;
}

TEST(BattleFlow, ForgedChoicesAreNotAppliedAndSilenceEndsTheBattle) {
    struct Case {
        const char* name;
        std::string data;
        bool applied;
    } cases[] = {
        {"the most his general makes of the light strike", "1  1220", true},
        {"table kind 3", "3  1100", false},
        {"skill 37 of the ordinary table", "1 37100", false},
        {"special skill 67", "2 67100", false},
        {"a special skill that is not his", "2  1100", false},
        {"a skill his knowledge does not allow", "1 19100", false},
        {"one point more than his general reaches", "1  1221", false},
        {"negative points", "1  1-1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battle b;
        b.engage();
        b.onItem(1);
        b.receive(relay("07", c.data));
        if (c.applied) {
            EXPECT_EQ(b.client.listView(), roundPlaybackView);
            continue;
        }
        EXPECT_EQ(b.client.listView(), skillChoiceView);
        EXPECT_EQ(b.state().enemySkill.number(), 0);
        EXPECT_EQ(b.state().myGeneral.stamina(), 68);
        b.ticks(45);
        EXPECT_EQ(b.lastSent(), "25     4     9");
        EXPECT_EQ(b.client.localPlayer().mode, 0);
    }
}

TEST(BattleFlow, AGeneralOutsideTheRosterOrASecondGeneralIsNotTaken) {
    Battle b;
    b.start();
    b.onItem(1);
    b.receive(relay("06", "402"));
    b.receive(relay("06", "0"));
    EXPECT_EQ(b.state().enemyGeneral.number(), 0);
    EXPECT_EQ(b.client.listView(), generalsView);
    b.receive(relay("06", std::to_string(kFoe)));
    ASSERT_EQ(b.client.listView(), skillChoiceView);
    b.receive(relay("06", "101"));
    EXPECT_EQ(b.state().enemyGeneral.number(), kFoe);
}

// ------------------------------------------------------------------ the end of an engagement

TEST(BattleFlow, ALostEngagementWithAndWithoutItsConfirmation) {
    for (const bool confirmed : {true, false}) {
        SCOPED_TRACE(confirmed ? "confirmed" : "no confirmation");
        Battle b;
        b.engage(10);
        b.onItem(1);
        b.receive(choice(1, 5, 480));  // an all-out strike: 曹昂 falls to 0 stamina
        ASSERT_EQ(b.state().myGeneral.stamina(), 0);
        b.ticks(80);
        ASSERT_EQ(b.lastSent(), "19     4     908-12");  // fallen: prestige 40 is not above loyalty 100
        EXPECT_EQ(b.client.battle().reportedLoss(), -12);
        EXPECT_EQ(b.clock.periods.back(), 1000);
        b.clearRecords();
        if (confirmed) {
            b.receive("1201-12");
            EXPECT_TRUE(startsWith(b.display.text, "战斗失败！\r\n曹昂与吕布大战了1回合，终于败下阵来。\r\n曹昂忠勇一生"))
                << b.display.text;
            EXPECT_EQ(b.sound.played, std::vector<std::string>{"death"});
            EXPECT_TRUE(startsWith(b.lastSent(), "21     402 12  0")) << b.lastSent();
            EXPECT_EQ(b.client.localPlayer().mode, 1);
            EXPECT_EQ(b.music.track, "battle");
        } else {
            b.ticks(44);
            EXPECT_EQ(b.client.listView(), roundPlaybackView);
            b.ticks(1);
            EXPECT_TRUE(endsWith(b.display.text, "很抱歉，对方断线了！"));
            EXPECT_EQ(b.client.localPlayer().mode, 0);
            EXPECT_EQ(b.music.track, "sanguo");
        }
        EXPECT_EQ(b.client.listView(), battleEndView);
        ASSERT_EQ(b.client.myGenerals().size(), 1u);  // as reported: 曹昂 fell
        EXPECT_EQ(b.client.myGenerals()[0].number(), 11);
        EXPECT_FALSE(b.client.battle().reportedLoss());
    }
}

// Both generals go down in the same round and the opponent's report reaches the server first:
// this side's loss still stands, and a captured opponent comes over all the same (the server has
// given him to this player), told after the loss; a fallen one changes nothing here.
TEST(BattleFlow, BothGeneralsDownInOneRound) {
    struct Case {
        std::string result;
        std::vector<int> generals;
        bool told;
    } cases[] = {{"186", {11, kFoe}, true}, {"-186", {11}, false}, {"0", {11}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        Battle b;
        b.engage(10);
        b.onItem(1);
        b.receive(choice(1, 5, 480));
        b.ticks(80);
        ASSERT_EQ(b.client.battle().reportedLoss(), -12);
        b.receive(relay("08", c.result));
        EXPECT_EQ(b.client.listView(), roundPlaybackView);  // no victory: the loss is on its way
        b.receive("1201-12");
        EXPECT_TRUE(startsWith(b.display.text, "战斗失败！")) << b.display.text;
        EXPECT_EQ(endsWith(b.display.text, "\r\n吕布也力竭被擒，归降了刘备！"), c.told) << b.display.text;
        std::vector<int> numbers;
        for (const GameObject& g : b.client.myGenerals()) numbers.push_back(g.number());
        EXPECT_EQ(numbers, c.generals);
        if (c.told) {
            EXPECT_EQ(b.client.myGenerals().back().stamina(), 1);
            EXPECT_EQ(b.client.myGenerals().back().troops(), 0);
        }
        EXPECT_EQ(b.client.localPlayer().wins, 0);
    }
}

// Both generals go down at once and the opponent, confirmed first, sends his next general before
// this side's own confirmation: that general is met once the confirmation is in, not ignored
// (both sides would otherwise wait for each other until the silence ends the battle).
TEST(BattleFlow, TheOpponentsNextGeneralBeforeOurConfirmationIsMet) {
    Battle b;
    b.engage(10);
    b.onItem(1);
    b.receive(choice(1, 5, 480));
    b.ticks(80);
    ASSERT_EQ(b.client.battle().reportedLoss(), -12);
    b.receive(relay("08", "0"));    // his general fled in the same round
    b.receive(relay("06", "101"));  // and his next one is out
    b.receive("1201-12");
    EXPECT_EQ(b.client.listView(), battleEndView);
    EXPECT_EQ(b.state().enemyGeneral.number(), 101);
    b.client.onCommand(Command::generalsList);
    b.onItem(1);
    EXPECT_EQ(b.client.listView(), skillChoiceView);
    EXPECT_EQ(b.state().enemyGeneral.number(), 101);
    EXPECT_EQ(b.state().myGeneral.number(), 11);
}

TEST(BattleFlow, FlightRequestedDuringThePlayback) {
    Battle b;
    b.engage();
    b.onItem(1);
    b.receive(choice(1, 1, 100));
    b.key(Control::text, KeyCode::escape);
    EXPECT_EQ(b.lastSound(), "escpre");
    b.key(Control::text, KeyCode::escape);
    EXPECT_EQ(b.lastSound(), "ban");  // asked once
    const int stamina = b.state().myGeneral.stamina();
    b.ticks(79);
    b.random.next = {69};  // below his speed 70: he gets away
    b.ticks(1);
    ASSERT_EQ(b.lastSent(), "19     4     9080");
    b.receive("12010");
    EXPECT_NE(b.display.text.find("于是立即鸣金收兵"), std::string::npos);
    EXPECT_EQ(b.lastSound(), "gong");
    ASSERT_EQ(b.client.myGenerals().size(), 2u);
    EXPECT_EQ(b.client.myGenerals()[0].number(), kMine);
    EXPECT_EQ(b.client.myGenerals()[0].stamina(), stamina);
}

TEST(BattleFlow, TheOpponentsLossIsThisSidesVictory) {
    struct Case {
        const char* name;
        std::string result;
        bool taken;
        std::string textStart, sound;
        size_t generals;
    } cases[] = {
        {"fell", "-186", true, "敌军大败！\r\n吕布死于阵前。我军凯旋而归！", "win1", 2},
        {"captured", "186", true, "敌军大败！\r\n吕布不敌曹昂，落马被擒", "win2", 3},
        {"fled", "0", true, "战斗胜利！\r\n经过0回合的撕杀", "escok", 2},
        {"another general", "-101", false, "", "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battle b;
        std::vector<std::string> told;
        b.client.tellPlayback([&told](const std::string& line) { told.push_back(line); });
        b.engage();
        b.receive(relay("08", c.result));
        EXPECT_EQ(b.client.myGenerals().size(), c.generals);
        if (!c.taken) {
            EXPECT_EQ(b.client.listView(), skillChoiceView);
            EXPECT_TRUE(b.link.sent.empty());
            continue;
        }
        EXPECT_EQ(b.client.listView(), battleEndView);
        EXPECT_TRUE(startsWith(b.display.text, c.textStart)) << b.display.text;
        EXPECT_EQ(b.lastSound(), c.sound);
        EXPECT_TRUE(startsWith(b.lastSent(), "21     402 12 68 4000")) << b.lastSent();
        EXPECT_EQ(b.client.localPlayer().wins, 1);
        EXPECT_EQ(b.music.track, "battle");
        // The fallen general's die sound, on the far side, where his footsteps are.
        EXPECT_EQ(!told.empty() && startsWith(told.back(), "♪ win far die "), c.result == "-186");
    }
}

// Either end of an engagement leaves the battle alike: the list empty and still, the battle's
// clock, the battle music, and the engagement counted, as the retreat's fine then tells.
TEST(BattleFlow, BothEndsOfAnEngagementCountItAndLeaveTheSameEndView) {
    Battle b;
    const auto endedAs = [&b](const std::string& question) {
        EXPECT_EQ(b.client.listView(), battleEndView);
        EXPECT_FALSE(b.display.listShown);
        EXPECT_FALSE(b.display.listEnabled);
        EXPECT_EQ(b.clock.periods.back(), 1000);
        EXPECT_EQ(b.music.track, "battle");
        b.dialogs.asked.clear();
        b.key(Control::text, KeyCode::escape);
        ASSERT_EQ(b.dialogs.asked.size(), 1u);
        EXPECT_EQ(b.lastQuestion().text, question);
        b.answer(Button::cancel);
    };
    b.engage();
    b.receive(relay("08", "0"));  // his general fled: won
    endedAs("现在才打了1仗，如果撤军，将被扣罚黄金200两，确定要撤军吗？");

    // The next engagement is lost: 曹昂 flees.
    b.client.onCommand(Command::generalsList);
    b.onItem(1);
    b.receive(relay("06", std::to_string(kFoe)));
    ASSERT_EQ(b.client.listView(), skillChoiceView);
    b.onItem(1);
    b.receive(choice(1, 1, 100));
    b.key(Control::text, KeyCode::escape);
    ASSERT_EQ(b.lastSound(), "escpre");
    b.ticks(79);
    b.random.next = {69};  // below his speed 70: he gets away
    b.ticks(1);
    ASSERT_EQ(b.lastSent(), "19     4     9080");
    b.receive("12010");
    endedAs("现在才打了2仗，如果撤军，将被扣罚黄金100两，确定要撤军吗？");
}

// ------------------------------------------------------------------ retreat

TEST(BattleFlow, RetreatAsksFirstWhileItCostsGold) {
    for (const Button answer : {Button::ok, Button::cancel}) {
        SCOPED_TRACE(answer == Button::ok ? "ok" : "cancel");
        Battle b;
        b.start();
        b.clearRecords();
        b.key(Control::list, KeyCode::escape);
        ASSERT_EQ(b.dialogs.asked.size(), 1u);
        EXPECT_EQ(b.lastQuestion().title, "是否撤军");
        EXPECT_EQ(b.lastQuestion().text, "现在才打了0仗，如果撤军，将被扣罚黄金300两，确定要撤军吗？");
        EXPECT_EQ(b.lastQuestion().kind, QuestionKind::messageOkCancel);
        b.answer(answer);
        if (answer == Button::cancel) {
            EXPECT_TRUE(b.link.sent.empty());
            EXPECT_EQ(b.client.localPlayer().mode, 1);
            continue;
        }
        EXPECT_EQ(b.lastSent(), "19     4     9094700");
        EXPECT_EQ(b.display.text, "刘备不敌对方，战败撤军。刘备决心重整旗鼓，报仇血恨！");
        EXPECT_EQ(b.lastSound(), "lose");
        EXPECT_EQ(b.client.localPlayer().mode, 0);
        EXPECT_EQ(b.client.localPlayer().battles, 1);
        EXPECT_EQ(b.music.track, "sanguo");
    }
}

// Once the connection has ended (or when the retreat cannot be sent) there is no retreat:
// no question with its fine, no gold taken, the battle as it was.
TEST(BattleFlow, NoRetreatOnceTheConnectionHasEnded) {
    enum class Road { closedBeforeEsc, closedWhileAsked, sendFails };
    for (const Road road : {Road::closedBeforeEsc, Road::closedWhileAsked, Road::sendFails}) {
        SCOPED_TRACE(static_cast<int>(road));
        Battle b;
        b.start();
        b.clearRecords();
        if (road == Road::closedBeforeEsc) b.client.onClosed();
        if (road == Road::sendFails) b.link.failing = true;
        b.sound.played.clear();
        b.key(Control::list, KeyCode::escape);
        if (road == Road::closedBeforeEsc) {
            EXPECT_TRUE(b.dialogs.asked.empty());
            EXPECT_EQ(b.sound.played, std::vector<std::string>{"ban"});
        } else {
            ASSERT_EQ(b.dialogs.asked.size(), 1u);
            if (road == Road::closedWhileAsked) b.client.onClosed();
            b.sound.played.clear();
            b.answer(Button::ok);
            if (road == Road::closedWhileAsked) {
                EXPECT_EQ(b.sound.played, std::vector<std::string>{"ban"});
            }
            if (road == Road::sendFails) {
                EXPECT_EQ(b.display.text, "非常抱歉，连接服务器失败，请检查网络，如需重新游戏，请重启游戏后点击继续游戏。");
                EXPECT_EQ(b.sound.played, std::vector<std::string>{"offline"});
            }
        }
        EXPECT_TRUE(b.link.sent.empty());
        EXPECT_EQ(b.client.localPlayer().gold, 5000);
        EXPECT_EQ(b.client.localPlayer().battles, 0);
        EXPECT_EQ(b.client.localPlayer().mode, 1);
        EXPECT_EQ(b.music.track, "battle");
    }
}

// A taunt or the request for the enemy's card that cannot be sent costs no action.
TEST(BattleFlow, ATauntOrACardRequestThatCannotBeSentCostsNothing) {
    for (const bool taunt : {true, false}) {
        SCOPED_TRACE(taunt ? "taunt" : "card request");
        Battle b;
        b.engage();
        const int actions = b.client.battle().myGeneral.actionsLeft();
        ASSERT_GT(actions, 0);
        const std::string before = b.display.text;
        b.link.failing = true;
        if (taunt)
            b.key(Control::list, KeyCode::digit1, true);
        else
            b.client.onCommand(Command::generalsList);
        EXPECT_EQ(b.display.text, "非常抱歉，连接服务器失败，请检查网络，如需重新游戏，请重启游戏后点击继续游戏。");
        EXPECT_EQ(b.sound.played, std::vector<std::string>{"offline"});
        EXPECT_EQ(b.client.battle().myGeneral.actionsLeft(), actions);
        EXPECT_EQ(b.client.localPlayer().requestPause, 0);
    }
}

TEST(BattleFlow, TheOpponentsRetreatIsThisSidesVictory) {
    Battle b;
    b.engage();
    b.random.next = {1};  // the laughter starts after the first general
    b.receive(relay("09", "4700"));
    EXPECT_EQ(b.display.text, "对方大败而归，刘备赢得了本次战役的胜利！");
    EXPECT_EQ(b.sound.played, (std::vector<std::string>{"win", "p11_laugh", "p12_laugh"}));
    EXPECT_EQ(b.client.localPlayer().mode, 0);
    EXPECT_EQ(b.client.myGenerals()[0].stamina(), 68);
}

// ------------------------------------------------------------------ the playback

TEST(BattleFlow, ThePlaybackRunsOnThePannedBuffersAtEightyMilliseconds) {
    EXPECT_EQ(ClientBattle::describe("38", SoundOp{38, SoundAction::play, SoundTable::nearSkill, 12, -400}),
              "♪ 38 near impact 12 at -400");
    EXPECT_EQ(ClientBattle::describe("7", SoundOp{7, SoundAction::setPan, SoundTable::farVoice, 93, 7200}),
              "♪ 7 far move 93 to 7200");

    Battle b;
    std::vector<std::string> told;
    b.client.tellPlayback([&told](const std::string& line) { told.push_back(line); });
    b.engage();
    b.onItem(1);
    b.receive(choice(1, 3, 150));
    ASSERT_EQ(b.client.listView(), roundPlaybackView);
    const std::vector<SoundOp> schedule = roundPlayback(b.state());
    std::vector<std::string> expected;
    for (const SoundOp& op : schedule) expected.push_back(ClientBattle::describe(std::to_string(op.step), op));
    EXPECT_EQ(told, std::vector<std::string>(expected.begin(), expected.begin() + playbackStep(schedule, 0).size()));
    EXPECT_EQ(b.clock.periods.back(), 80);
    b.ticks(79);
    EXPECT_EQ(b.client.listView(), roundPlaybackView);
    b.ticks(1);
    EXPECT_EQ(told, expected);
    EXPECT_EQ(b.client.listView(), skillChoiceView);
    EXPECT_EQ(b.clock.periods.back(), 1000);
    // Every operation reached a buffer, with the schedule's action and pan.
    const std::vector<std::string> bufferOps = b.sound.bufferOps();
    ASSERT_EQ(bufferOps.size(), schedule.size());
    for (size_t i = 0; i < schedule.size(); ++i) {
        const std::string& op = bufferOps[i];
        EXPECT_TRUE(startsWith(op, schedule[i].action == SoundAction::play ? "play " : "pan ")) << op;
        EXPECT_TRUE(endsWith(op, " " + std::to_string(schedule[i].pan))) << op;
    }
    // Steps past the last do nothing while the next round is chosen.
    b.ticks(5);
    EXPECT_EQ(told, expected);
}

// The short telling of the playback: the sounds as they start, none of their moves.
TEST(BattleFlow, ThePlaybackToldShortTellsTheSoundsPlayedWithoutTheirMoves) {
    Battle b;
    std::vector<std::string> told;
    b.client.tellPlayback([&told](const std::string& line) { told.push_back(line); },
                          PlaybackTelling::soundsPlayed);
    b.engage();
    b.onItem(1);
    b.receive(choice(1, 3, 150));
    ASSERT_EQ(b.client.listView(), roundPlaybackView);
    const std::vector<SoundOp> schedule = roundPlayback(b.state());
    b.ticks(80);
    std::vector<std::string> expected;
    bool moves = false;
    for (const SoundOp& op : schedule) {
        moves = moves || op.action == SoundAction::setPan;
        if (op.action == SoundAction::play) expected.push_back(ClientBattle::describe(std::to_string(op.step), op));
    }
    ASSERT_TRUE(moves);  // the round has moves to leave out
    EXPECT_EQ(told, expected);
    EXPECT_EQ(b.sound.bufferOps().size(), schedule.size());  // all of them still carried out
}

}  // namespace
