// The round driver that the player's client and the balance tool share: the order of a
// round's rules, and what is left of a round when the next begins or the engagement is lost.

#include "battle/round_driver.h"

#include <gtest/gtest.h>

#include "data/roster.h"
#include "data/skill_tables.h"
#include "ports/seeded_random.h"

using namespace sanguo;

namespace {

struct Driver : ::testing::Test {
    std::vector<GameObject> roster = buildGeneralRoster();
    std::vector<GameObject> ordinary = buildSkillTable();
    std::vector<GameObject> special;  // no special skills: the arrangement is the ordinary draw only
    SkillTables tables{ordinary, special};
    SeededRandom random{7};
    BattleState b;
    PlayerRecord player;
    std::vector<GameObject> generals;
    RoundDriver rounds{b, tables, random};

    void SetUp() override {
        b.myGeneral = roster[11];  // 曹昂: loyalty 100, he never gives up
        b.myGeneral.setSkillCount(2);
        b.enemyGeneral = roster[185];  // 吕布
        b.activeGeneralIndex = 1;
        generals = {b.myGeneral};
        player.gold = 1000;
    }
    // The local choice of the last item, and the opponent's light strike worth nothing:
    // neither side is hurt, and the chosen item leaves the list.
    void playRound() {
        ASSERT_TRUE(rounds.choose(static_cast<int>(b.battleSkills.size())));
        EXPECT_FALSE(rounds.bothChosen());
        ASSERT_TRUE(rounds.takeEnemyChoice(1, 1, 0));
        ASSERT_TRUE(rounds.bothChosen());
        rounds.resolve(player, generals);
    }
};

TEST_F(Driver, AForgedChoiceIsNotTakenAndTheRoundWaitsForBoth) {
    rounds.beginEngagement();
    const int beyond = maxAttackPoints(b.enemyGeneral, ordinary[0], tables) + 1;
    EXPECT_EQ(rounds.judgeEnemyChoice(1, 1, beyond), SkillChoiceVerdict::attackOutOfReach);
    EXPECT_FALSE(rounds.takeEnemyChoice(1, 1, beyond));
    EXPECT_FALSE(rounds.takeEnemyChoice(3, 1, 0));
    EXPECT_EQ(b.enemySkill.number(), 0);
    ASSERT_TRUE(rounds.takeEnemyChoice(1, 1, 0));
    EXPECT_FALSE(rounds.bothChosen());  // his choice alone does not resolve the round
    ASSERT_TRUE(rounds.choose(1));
    EXPECT_TRUE(rounds.bothChosen());
}

// After every third round the skill list is drawn anew (two items again), otherwise it keeps
// the item the last choice left (one); each new round starts with both skills empty.
TEST_F(Driver, EachRoundEndsInTheNextWithTheListRedrawnAfterEveryThird) {
    rounds.beginEngagement();
    ASSERT_EQ(b.battleSkills.size(), 2u);
    for (int round = 1; round <= 7; ++round) {
        SCOPED_TRACE(round);
        playRound();
        ASSERT_EQ(b.roundNumber, round);
        const RoundOver over = rounds.endRound();
        ASSERT_FALSE(over.end.lost);
        EXPECT_EQ(over.rearranged, round % 3 == 0);
        EXPECT_EQ(b.battleSkills.size(), over.rearranged ? 2u : 1u);
        EXPECT_EQ(b.mySkill.number(), 0);
        EXPECT_EQ(b.enemySkill.number(), 0);
        EXPECT_EQ(b.myGeneral.actionsLeft(), 3);  // the turn has begun
    }
}

// A lost round begins nothing: the engagement's end reads the round as it was played. The next
// engagement on the same state starts from round 0 with a list of its own.
TEST_F(Driver, ALostRoundBeginsNoNextRoundAndTheNextEngagementStartsAfresh) {
    b.myGeneral.setSpeed(201);  // a flight he asks for always succeeds
    rounds.beginEngagement();
    // He flees in round 3, after which a round that went on would draw the list anew.
    for (int round = 1; round <= 3; ++round) {
        playRound();
        if (round < 3) {
            ASSERT_FALSE(rounds.endRound().end.lost);
        }
    }
    EXPECT_TRUE(rounds.requestFlight());
    EXPECT_FALSE(rounds.requestFlight());  // asked once
    const std::vector<GameObject> list = b.battleSkills;
    const RoundOver over = rounds.endRound();
    EXPECT_TRUE(over.end.lost);
    EXPECT_EQ(over.end.result, 0);
    EXPECT_FALSE(over.rearranged);
    EXPECT_EQ(b.roundNumber, 3);
    EXPECT_GT(b.mySkill.number(), 0);
    EXPECT_GT(b.enemySkill.number(), 0);
    EXPECT_EQ(b.battleSkills.size(), list.size());

    rounds.beginEngagement();
    EXPECT_EQ(b.roundNumber, 0);
    EXPECT_EQ(b.mySkill.number(), 0);
    EXPECT_EQ(b.enemySkill.number(), 0);
    EXPECT_EQ(b.lastStaminaChange, 0);
    EXPECT_EQ(b.exchangeResult, 0);
    EXPECT_EQ(b.battleSkills.size(), 2u);
}

}  // namespace
