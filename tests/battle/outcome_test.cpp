/*
 * Follows a fight from the check after a round to the end of an engagement, and then to the end of
 * the battle. endOfRoundCheck gives a signed result whose sign selects the outcome; loseEngagement
 * and winEngagement take such a result and turn it into texts, sounds, rewards and changes to the
 * list of generals. leaveBattle and retreat close the whole battle. The tests check both the
 * returned description and the state left behind, since the working generals are cleared once
 * their values have been handed on.
 */
#include "battle/outcome.h"

#include <gtest/gtest.h>

#include "battle_fixture.h"

using namespace sanguo;
using namespace sanguo::testing;

namespace {

// The result is 0 for flight, the general's number 7 for capture or surrender, and -7 for a death.
// Flight needs a draw below the speed of 70. At stamina 0, capture needs prestige above loyalty +
// X: 80 is above 60 + 19 but not above 60 + 20. A weakened general who was hit takes two draws,
// and both are made even when the first, 45, already keeps him fighting.
TEST(EndOfRound, FlightFallCaptureSurrender) {
    struct Case {
        const char* what;
        int status, stamina, lastChange, enemyFaction, loyalty, enemyPrestige;
        std::deque<int> draws;
        RoundEnd end;
        std::vector<std::pair<int, int>> ranges;
    } cases[] = {
        {"flight below the speed", 4, 50, 0, 2, 60, 60, {69}, {true, 0}, {{1, 200}}},
        {"flight roll at the speed fails", 4, 50, 0, 2, 60, 60, {70}, {false, 0}, {{1, 200}}},
        {"fallen: prestige not above loyalty + X", 0, 0, -10, 2, 60, 80, {20}, {true, -7}, {{0, 100}}},
        {"captured: prestige above loyalty + X", 0, 0, -10, 2, 60, 80, {19}, {true, 7}, {{0, 100}}},
        {"same faction: X from 0 to 50", 0, 0, -10, 1, 60, 80, {19}, {true, 7}, {{0, 50}}},
        {"hit and weak: gives up", 0, 5, -10, 2, 30, 60, {46, 0}, {true, 7}, {{1, 100}, {0, 40}}},
        {"hit but spirited enough", 0, 5, -10, 2, 30, 60, {45, 0}, {false, 0}, {{1, 100}, {0, 40}}},
        {"hit but too loyal", 0, 5, -10, 2, 30, 10, {100, 0}, {false, 0}, {{1, 100}, {0, 40}}},
        {"not hit: never gives up", 0, 5, 0, 2, 30, 100, {}, {false, 0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BattleState b;
        b.myGeneral = general("甲", 7, 80, 1000);  // speed 70, faction 1
        b.myGeneral.setStamina(c.stamina);
        b.myGeneral.setLoyalty(c.loyalty);
        b.myGeneral.setRoundStatus(c.status);
        b.enemyGeneral = general("乙", 2);
        b.enemyGeneral.setFaction(c.enemyFaction);
        b.enemyGeneral.setPrestige(c.enemyPrestige);
        // A status is set on the enemy too, so that clearing it can be seen.
        b.enemyGeneral.setRoundStatus(kStatusHardHit);
        b.lastStaminaChange = c.lastChange;
        FixedRandom random;
        random.script = c.draws;
        EXPECT_EQ(endOfRoundCheck(b, random), c.end);
        EXPECT_EQ(random.ranges, c.ranges);
        // The generator is reseeded once per check, even when no draw follows.
        EXPECT_EQ(random.reseeds, 1);
        // Both statuses survive only a successful flight. A failed attempt clears the request as
        // well, so it does not carry over into the next round.
        const bool escaped = c.end.lost && c.end.result == 0;
        EXPECT_EQ(b.myGeneral.roundStatus(), escaped ? kStatusFlightRequested : kStatusNone);
        EXPECT_EQ(b.enemyGeneral.roundStatus(), escaped ? kStatusHardHit : kStatusNone);
    }
}

TEST(Rewards, ByOutcomeAndTheOpposingRank) {
    struct Case {
        EngagementOutcome outcome;
        // Score comes first and gold second: {110, 120} is 110 points and 120 gold, for an
        // opposing rank of 5.
        Reward winner, loser;
    } cases[] = {
        {EngagementOutcome::fell, {110, 120}, {15, 0}},
        {EngagementOutcome::captured, {80, 150}, {0, 0}},
        {EngagementOutcome::fled, {65, 85}, {30, 15}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(winnerReward(c.outcome, 5), c.winner);
        EXPECT_EQ(loserReward(c.outcome, 5), c.loser);
    }
    // Only the sign counts here: zero is flight, positive is capture, negative is death.
    EXPECT_EQ(outcomeOf(0), EngagementOutcome::fled);
    EXPECT_EQ(outcomeOf(12), EngagementOutcome::captured);
    EXPECT_EQ(outcomeOf(-12), EngagementOutcome::fell);
}

struct EngagementFixture : ::testing::Test {
    BattleState b;
    PlayerRecord player;
    std::vector<GameObject> generals;
    FixedRandom random;
    std::vector<GameObject> roster = {general("甲", 1), general("乙", 2)};
    // Resets the battle completely but only some of the player's fields. Counters and record lines
    // stay, which is why looping tests assign a new PlayerRecord first. The fighting 甲 has stamina
    // 33 and modifiers while his list entry is untouched, so a later 33 in the list proves that he
    // was copied back.
    void SetUp() override {
        b = BattleState{};
        player.nickname = "玩家";
        player.opponentNickname = "对手";
        player.gold = 100;
        player.score = 50;
        generals = {general("丙", 3), general("甲", 1), general("丁", 4)};
        b.activeGeneralIndex = 2;
        b.myGeneral = general("甲", 1);
        b.myGeneral.setStamina(33);
        b.myGeneral.setForceBonus(4);
        b.myGeneral.setParalysis(2);
        b.enemyGeneral = general("乙", 2);  // rank 5
        b.mySkill = skill("重", kDuel, 10);
        b.roundNumber = 4;
        b.lastStaminaChange = -3;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const auto& g : generals) n.push_back(g.name());
        return n;
    }
    // Expects exactly one engagement fought, so the player must be new at the start of the case.
    void expectEngagementClosed() {
        EXPECT_EQ(b.myGeneral.number(), 0);
        EXPECT_EQ(b.enemyGeneral.number(), 0);
        EXPECT_EQ(b.mySkill.name(), "");
        EXPECT_EQ(player.engagementsFought, 1);
        EXPECT_EQ(b.roundNumber, 0);
        EXPECT_EQ(b.activeGeneralIndex, 0);
        EXPECT_EQ(b.lastStaminaChange, 0);
    }
};

// Surrender and death remove 甲 from the list; flight keeps him. Rewards are added to the starting
// 50 points and 100 gold, so a flight worth 30 and 15 ends at 80 and 115.
TEST_F(EngagementFixture, LossTextsSoundsRecordsAndRewards) {
    const std::string opening = "战斗失败！\r\n甲与乙大战了4回合，终于败下阵来。\r\n";
    struct Case {
        int result;
        std::string text;
        std::vector<std::string> sounds;
        const char* record;
        int score, gold;
        std::vector<std::string> left;
    } cases[] = {
        {1, opening + "甲被生擒活捉，感念乙不杀之恩，归降了对方！\r\n玩家获得了0分，赏黄金0两。",
         {"surrender", "p3_breath"}, "甲投降了乙！", 50, 100, {"丙", "丁"}},
        {-1, opening + "甲忠勇一生，抗敌至死，阵亡杀场，可悲可叹！\r\n玩家获得了15分，赏黄金0两。", {"death"},
         "甲不敌乙！", 65, 100, {"丙", "丁"}},
        {0,
         opening + "玩家眼见甲不是乙对手，再战也是惘然，于是立即鸣金收兵，甲听到锣声，趁着混乱之际，转身回归本队。"
                   "\r\n待得乙发觉不对，再来追赶时，甲早已走得远了。\r\n玩家获得了30分，赏黄金15两。",
         {"p3_grunt", "gong"}, "甲被乙击退！", 80, 115, {"丙", "甲", "丁"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        player = PlayerRecord{};
        SetUp();
        const EngagementEnd end = loseEngagement(b, player, generals, c.result, random);
        EXPECT_EQ(end.text, c.text);
        EXPECT_EQ(end.sounds, c.sounds);
        EXPECT_EQ(end.recordLine, c.record);
        EXPECT_EQ(player.recordLines.back(), c.record);
        EXPECT_EQ(player.score, c.score);
        EXPECT_EQ(player.gold, c.gold);
        EXPECT_EQ(names(), c.left);
        EXPECT_FALSE(end.gameLost);
        EXPECT_EQ(end.music, "battle");
        // The report must be filled before the battle is cleared, because the general's number
        // there is 0 afterwards.
        EXPECT_EQ(end.report.number, 1);
        EXPECT_EQ(end.report.stamina, 33);
        // Each defeat raises exactly one of the three counters.
        EXPECT_EQ(player.surrenders + player.defeats + player.flights, 1);
        expectEngagementClosed();
    }
}

TEST_F(EngagementFixture, AGeneralWhoFleesComesHomeWithoutHisModifiers) {
    loseEngagement(b, player, generals, 0, random);
    EXPECT_EQ(generals[1].stamina(), 33);
    EXPECT_EQ(generals[1].forceBonus(), 0);
    EXPECT_EQ(generals[1].paralysis(), 0);
}

// With the only general gone, the usual text gets a closing paragraph and the music changes. Just
// the ending is compared, as the opening has its own test.
TEST_F(EngagementFixture, LosingTheLastGeneralLosesTheGame) {
    generals = {general("甲", 1)};
    b.activeGeneralIndex = 1;
    const EngagementEnd end = loseEngagement(b, player, generals, -1, random);
    EXPECT_TRUE(end.gameLost);
    EXPECT_TRUE(generals.empty());
    EXPECT_EQ(end.music, "gameover");
    EXPECT_TRUE(end.text.ends_with("\r\n玩家获得了15分，赏黄金0两。\r\n非常不幸，你已经是孤家寡人了！游戏失败，连线已终止，"
                                   "您可以提交本次游戏的战果到Velmora网，如想卷土重来，请你重新打开游戏程序再重整旗鼓吧。"));
}

// The result carries the enemy's number 2. For a death the wording depends on the skill used, duel
// or stratagem, and only then is dieCue set. A capture adds a fourth general; in the other cases
// the list stays at three.
TEST_F(EngagementFixture, VictoryTextsSoundsAndRewards) {
    struct Case {
        int result;
        GameObject mySkill;
        std::string text;
        std::vector<std::string> sounds;
        bool dieCue;
        int score, gold;
        size_t generals;
    } cases[] = {
        {-2, skill("重", kDuel, 10), "敌军大败！\r\n乙被甲斩于马下。我军凯旋而归！\r\n玩家获得了110分，赏黄金120两！",
         {"win1"}, true, 160, 220, 3},
        {-2, skill("火", kStratagem, 1), "敌军大败！\r\n乙死于阵前。我军凯旋而归！\r\n玩家获得了110分，赏黄金120两！",
         {"win1"}, true, 160, 220, 3},
        {2, skill("重", kDuel, 10),
         "敌军大败！\r\n乙不敌甲，落马被擒，甲凯旋而归！\r\n乙感念甲不杀之恩，决定归降，从此以后乙就在玩家帐下听令了！"
         "\r\n玩家获得了80分，赏黄金150两！",
         {"win2"}, false, 130, 250, 4},
        {0, skill("重", kDuel, 10),
         "战斗胜利！\r\n经过4回合的撕杀，乙终于不敌甲，趁乱落荒而逃！\r\n甲眼见追赶不上，只得兴兴而归，回归本队。"
         "\r\n玩家获得了65分，赏黄金85两！",
         {"escok"}, false, 115, 185, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        player = PlayerRecord{};
        SetUp();
        // Must follow SetUp, which puts the duel skill back.
        b.mySkill = c.mySkill;
        const EngagementEnd end = winEngagement(b, player, generals, c.result, roster);
        EXPECT_EQ(end.text, c.text);
        EXPECT_EQ(end.sounds, c.sounds);
        EXPECT_EQ(end.dieCue, c.dieCue);
        EXPECT_EQ(player.score, c.score);
        EXPECT_EQ(player.gold, c.gold);
        EXPECT_EQ(player.wins, 1);
        EXPECT_EQ(end.recordLine, "甲战胜乙！");
        EXPECT_EQ(player.recordLines.back(), "甲战胜乙！");
        ASSERT_EQ(generals.size(), c.generals);
        EXPECT_EQ(generals[1].stamina(), 33);
        EXPECT_EQ(generals[1].forceBonus(), 0);
        EXPECT_EQ(generals[1].paralysis(), 0);
        expectEngagementClosed();
    }
}

// The newcomer is a copy of the roster entry with stamina and troops reduced. The roster itself
// keeps its stamina of 80.
TEST_F(EngagementFixture, ACapturedGeneralJoinsWithStaminaOneAndNoTroops) {
    winEngagement(b, player, generals, 2, roster);
    ASSERT_EQ(generals.size(), 4u);
    EXPECT_EQ(generals.back().name(), "乙");
    EXPECT_EQ(generals.back().stamina(), 1);
    EXPECT_EQ(generals.back().troops(), 0);
    EXPECT_EQ(roster[1].stamina(), 80);
}

TEST_F(EngagementFixture, OpponentGoneOrRetreated) {
    const BattleLeft gone = leaveBattle(b, player, generals, true, random);
    EXPECT_EQ(gone.text, "\r\n很抱歉，对方断线了！");
    EXPECT_TRUE(gone.append);
    EXPECT_EQ(gone.sounds, (std::vector<std::string>{"offline"}));
    EXPECT_EQ(random.draws, 0);
    EXPECT_EQ(generals[1].stamina(), 33);
    // Leaving the battle puts the general back without clearing his modifiers, unlike the end of
    // an engagement.
    EXPECT_EQ(generals[1].forceBonus(), 4);  // kept as it was in the field
    EXPECT_EQ(player.mode, 0);
    EXPECT_EQ(player.battles, 1);
    EXPECT_EQ(gone.recordLine, "玩家取得了对对手战争的胜利！");

    SetUp();
    generals.push_back(general("戊", 5));
    // Distinct voices show which generals laugh. The draw 3 is an offset from 0, so the laughs
    // start at the fourth general and wrap round to the first and second. The second has voice 3
    // instead of 2, because the fighting general is written back over him before the sounds are
    // chosen.
    for (int i = 0; i < 4; ++i) generals[static_cast<size_t>(i)].setVoice(i + 1);
    random.script = {3};
    const BattleLeft retreated = leaveBattle(b, player, generals, false, random);
    EXPECT_EQ(retreated.text, "对方大败而归，玩家赢得了本次战役的胜利！");
    EXPECT_FALSE(retreated.append);
    EXPECT_EQ(retreated.sounds, (std::vector<std::string>{"win", "p4_laugh", "p1_laugh", "p3_laugh"}));  // item 2 is 甲 again

    SetUp();
    // A single general laughs once; wrapping round does not repeat him.
    generals = {general("丙", 3)};
    random.script = {1};
    EXPECT_EQ(leaveBattle(b, player, generals, false, random).sounds,
              (std::vector<std::string>{"win", "p3_laugh"}));
}

// The penalty is 300 less 100 for each engagement fought, and never below 0. Gold stops at 0 as
// well: 250 - 300 leaves 0, while 250 - 200 leaves 50. Where there is no penalty the question is
// empty.
TEST(Retreat, CostsAfterZeroToThreeEngagements) {
    struct Case {
        int fought, penalty, goldAfter;
        const char* question;
    } cases[] = {
        {0, 300, 0, "现在才打了0仗，如果撤军，将被扣罚黄金300两，确定要撤军吗？"},
        {1, 200, 50, "现在才打了1仗，如果撤军，将被扣罚黄金200两，确定要撤军吗？"},
        {2, 100, 150, "现在才打了2仗，如果撤军，将被扣罚黄金100两，确定要撤军吗？"},
        {3, 0, 250, ""},
        {5, 0, 250, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fought);
        EXPECT_EQ(retreatPenalty(c.fought), c.penalty);
        EXPECT_EQ(retreatQuestion(c.fought), c.question);
        BattleState b;
        b.myGeneral = general("甲", 1);
        PlayerRecord player;
        player.engagementsFought = c.fought;
        player.nickname = "玩家";
        player.opponentNickname = "对手";
        player.gold = 250;
        player.mode = 1;
        const Retreat r = retreat(b, player);
        EXPECT_EQ(player.gold, c.goldAfter);
        // The returned gold is the balance after the penalty, not the penalty itself.
        EXPECT_EQ(r.gold, c.goldAfter);
        EXPECT_EQ(player.battles, 1);
        EXPECT_EQ(player.mode, 0);
        EXPECT_EQ(b.myGeneral.number(), 0);
        EXPECT_EQ(r.text, "玩家不敌对方，战败撤军。玩家决心重整旗鼓，报仇血恨！");
        EXPECT_EQ(r.sound, "lose");
        EXPECT_EQ(player.recordLines.back(), "玩家惜败于对手。");
    }
}

}  // namespace
