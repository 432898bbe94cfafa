/*
 * Checks what skills do to generals: recovery, bonuses, penalties, gold, nemesis deaths and harm
 * to neighbours, and how these limit the next choice of skill. Some tests call one effect function
 * directly; those on RoundFixture run a full resolveRound, where the order of steps matters.
 * Random draws are scripted in the order the code takes them, and an empty script at the end shows
 * that none was left over. Expected reports are compared whole, so wording and sentence order
 * count too.
 */
#include "battle/effects.h"

#include <gtest/gtest.h>

#include "battle/round.h"
#include "battle_fixture.h"

using namespace sanguo;
using namespace sanguo::testing;

namespace {

// A rate of 0 succeeds without taking a draw, so it must not use up a scripted number. With a
// nonzero rate the draw decides: 24 fails and 25 succeeds.
TEST(SuccessRoll, RateZeroAlwaysElseTwentyFiveOrMore) {
    struct Case {
        int rate;
        std::deque<int> draws;
        bool success;
    } cases[] = {{0, {}, true}, {50, {24}, false}, {50, {25}, true}, {60, {60}, true}};
    for (const auto& c : cases) {
        GameObject s;
        s.setSuccessRate(c.rate);
        FixedRandom random;
        random.script = c.draws;
        EXPECT_EQ(successRoll(s, random), c.success) << c.rate;
        EXPECT_TRUE(random.script.empty());
    }
}

// Recovery is the skill's figure plus the general's stratagem modifier, times strategy percent: 30
// x 80 / 100 = 24, and (30 + 5) x 80 / 100 = 28. At stamina 70 the 24 would pass the maximum of
// 80, so 10 is both added and reported.
TEST(OwnEffects, RecoveryCappedThenBonusesReplacingTheModifiers) {
    struct Case {
        const char* what;
        int stamina, recovery, generalStratagemBonus;
        int force, stratagem, morale;
        const char* report;
        int staminaAfter;
    } cases[] = {
        {"recovers strategy percent of the figure", 50, 30, 0, 0, 0, 0, "甲的体力恢复了24点。", 74},
        {"never above the maximum", 70, 30, 0, 0, 0, 0, "甲的体力恢复了10点。", 80},
        {"the stratagem modifier adds to the figure", 40, 30, 5, 0, 0, 0, "甲的体力恢复了28点。", 68},
        {"nothing at full stamina, bonuses still", 80, 30, 0, 7, 0, 0, "甲提升了自己的攻击力！", 80},
        {"the name opens the first sentence only", 80, 0, 0, 0, 10, 9, "甲提升了自己的计策威力！提升了兵卒的士气！", 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject g = general("甲", 1);  // strategy 80, max stamina 80
        g.setStamina(c.stamina);
        g.setStratagemBonus(c.generalStratagemBonus);
        // An old penalty that shows whether a bonus replaces or adds: a skill bonus of 7 must
        // leave 7, not 4, and a skill without one must leave -3.
        g.setForceBonus(-3);
        GameObject s;
        s.setMaxRecovery(c.recovery);
        s.setForceBonus(c.force);
        s.setStratagemBonus(c.stratagem);
        s.setMoraleBonus(c.morale);
        std::string report;
        applyOwnEffects(g, s, report);
        EXPECT_EQ(report, c.report);
        EXPECT_EQ(g.stamina(), c.staminaAfter);
        EXPECT_EQ(g.forceBonus(), c.force > 0 ? c.force : -3);
        if (c.morale > 0) {
            EXPECT_EQ(g.moraleBonus(), c.morale);
        }
    }
}

// New values overwrite old ones even when they are milder: paralysis goes from 5 down to 3, and
// force from 3 to -6 rather than to -3.
TEST(InflictedEffects, EachReplacesTheOldValue) {
    GameObject g = general("甲", 1);
    g.setForceBonus(3);
    g.setParalysis(5);
    GameObject s;
    s.setForceBonus(-6);
    s.setStratagemBonus(-7);
    s.setMoraleBonus(-5);
    s.setParalysis(3);
    s.setConfusion(2);
    // Damage is set to show that it adds no sentence to this report.
    s.setDamage(30);
    std::string report;
    applyInflictedEffects(g, s, report);
    EXPECT_EQ(report, "甲攻击力受到了压制！计策威力受到了压制！兵卒的士气受到了压制！行动能力受到了限制！"
                      "手下的兵卒陷入了混乱状态！");
    EXPECT_EQ(g.forceBonus(), -6);
    EXPECT_EQ(g.stratagemBonus(), -7);
    EXPECT_EQ(g.moraleBonus(), -5);
    EXPECT_EQ(g.paralysis(), 3);
    EXPECT_EQ(g.confusion(), 2);
}

// One round against a skill that paralyses, from the side of the general it is used on.
struct RoundFixture : ::testing::Test {
    BattleState b;
    PlayerRecord player;
    std::vector<GameObject> generals;
    FixedRandom random;
    // Tests also call this by hand between rounds. It renews both generals and the gold only;
    // skills, attacks and the script are set by resolve.
    void SetUp() override {
        b.myGeneral = general("甲", 1);
        b.enemyGeneral = general("乙", 2);
        player.gold = 100;
    }
    // Plays one round with the given skills and attack values. The draws must match exactly what
    // the round takes, since a leftover number fails the test.
    RoundResult resolve(GameObject mine, int a, GameObject theirs, int e, std::deque<int> draws) {
        b.mySkill = std::move(mine);
        b.enemySkill = std::move(theirs);
        b.myAttack = a;
        b.enemyAttack = e;
        random.script = std::move(draws);
        RoundResult r = resolveRound(b, player, generals, random);
        EXPECT_TRUE(random.script.empty());
        return r;
    }
};

// The penalty comes from the enemy's skill. In the lost rounds the first draw, 50, belongs to the
// defeat itself and the second is the enemy skill's roll: 24 fails, 30 lands the paralysis of 3. A
// round won, or even with a rate of 0, takes no draw.
TEST_F(RoundFixture, PenaltiesLandOnlyWhenTheRoundIsNotWonAndTheirRollSucceeds) {
    const GameObject heavy = skill("重", kDuel, 10);
    const GameObject light = skill("轻", kDuel, 9);
    const GameObject fire = skill("火", kStratagem, 1, 2);
    struct Case {
        const char* what;
        GameObject mine, theirs;
        int a, e, rate;
        std::deque<int> draws;
        int paralysis;
    } cases[] = {
        {"won: no roll, no penalty", heavy, fire, 100, 100, 0, {}, 0},
        {"even, always-succeeding skill", light, heavy, 100, 100, 0, {}, 3},
        {"lost, roll fails", fire, heavy, 100, 100, 50, {50, 24}, 0},
        {"lost, roll succeeds", fire, heavy, 100, 100, 50, {50, 30}, 3},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        // Without a fresh general, the paralysis of 3 from the second case would still be there in
        // the third, which expects 0.
        SetUp();
        c.theirs.setParalysis(3);
        c.theirs.setSuccessRate(c.rate);
        resolve(c.mine, c.a, c.theirs, c.e, c.draws);
        EXPECT_EQ(b.myGeneral.paralysis(), c.paralysis);
    }
}

// The own roll is taken before the damage draw: 24 makes the healing fail, then 50 serves the lost
// round. Stamina starts below its maximum so that a recovery would show.
TEST_F(RoundFixture, OwnRollGatesRecoveryNotDamage) {
    GameObject heal = skill("疗", kStratagem, 14);
    heal.setMaxRecovery(30);
    heal.setSuccessRate(50);
    b.myGeneral.setStamina(40);
    const RoundResult r = resolve(heal, 0, skill("轻", kDuel, 9), 50, {24, 50});
    EXPECT_EQ(r.effectReport, "");
    EXPECT_EQ(r.staminaHit, -5);  // the support skill is overridden: 50 / 10
    EXPECT_EQ(b.myGeneral.stamina(), 35);
}

// The amount is the snatch figure as a percentage of the loser's attack: 200 x 3 / 100 = 6 gained,
// or 300 x 3 / 100 = 9 lost. The stratagem beats the troops in both directions, although its
// attack value is the lower one.
TEST_F(RoundFixture, GoldSnatchedByTheWinnerFromTheLosersAttack) {
    GameObject robbery = skill("劫", kStratagem, 1, 2);
    robbery.setGoldSnatch(3);
    const RoundResult won = resolve(robbery, 300, skill("步", kTroop, 6, 8), 200, {});
    EXPECT_EQ(won.goldChange, 6);
    EXPECT_EQ(player.gold, 106);
    EXPECT_EQ(won.effectReport, "甲抢到了6两黄金！");

    SetUp();
    const RoundResult lost = resolve(skill("步", kTroop, 6, 8), 300, robbery, 200, {100});
    EXPECT_EQ(player.gold, 91);
    EXPECT_EQ(lost.goldChange, -9);
    EXPECT_EQ(lost.effectReport, "甲被敌军抢去了一些黄金！");

    SetUp();
    // The loss of 9 exceeds these 5, and gold stops at 0.
    player.gold = 5;
    resolve(skill("步", kTroop, 6, 8), 300, robbery, 200, {100});
    EXPECT_EQ(player.gold, 0);
}

// The nemesis is given by number, here 2 for the enemy. The reported hit stays at 1, yet stamina
// falls from 80 straight to 0.
TEST_F(RoundFixture, NemesisKillsAtTheFirstStaminaDamage) {
    b.myGeneral.setNemesis(2);
    const RoundResult r = resolve(skill("轻", kDuel, 9), 100, skill("重", kDuel, 10), 110, {50});
    EXPECT_EQ(r.staminaHit, -1);
    EXPECT_EQ(b.myGeneral.stamina(), 0);
    EXPECT_EQ(b.myGeneral.roundStatus(), kStatusDown);
    EXPECT_EQ(r.effectReport, "甲遇上了他的克星乙，不幸惨遭毒手！");
}

TEST_F(RoundFixture, BeingTheOpponentsNemesisIsTold) {
    b.enemyGeneral.setNemesis(1);
    EXPECT_EQ(resolve(skill("重", kDuel, 10), 400, skill("轻", kDuel, 9), 100, {}).effectReport,
              "甲正是乙的克星，一招便将乙立斩于马下！");
    SetUp();
    // SetUp has rebuilt the enemy, so the nemesis must be set again. This round is even, and
    // without a win nothing is told.
    b.enemyGeneral.setNemesis(1);
    EXPECT_EQ(resolve(skill("重", kDuel, 10), 100, skill("轻", kDuel, 9), 100, {}).effectReport, "");
}

TEST_F(RoundFixture, AreaStratagemHarmsTheNeighbours) {
    GameObject ambush = skill("伏", kStratagem, 3, 4);
    ambush.setArea(1);
    generals = {general("丙", 3), general("甲", 1), general("丁", 4)};
    // Counted from 1, so this is the middle general, with one neighbour on either side.
    b.activeGeneralIndex = 2;
    // lost to a stratagem: 40 x 49 + 25 troops, each neighbour that much less random(0, 39)
    const RoundResult r = resolve(skill("重", kDuel, 10), 0, ambush, 400, {25, 0, 39});
    EXPECT_EQ(r.troopLoss, -1985);
    EXPECT_EQ(generals[0].troops(), 5000 - 1985);
    EXPECT_EQ(generals[2].troops(), 5000 - 1985 + 39);
    EXPECT_EQ(r.effectReport, "丙的部队受到了牵连！丁的部队受到了牵连！");
}

// Positions count from 1, and a place outside the list takes no draw. For general 2 with area 2
// there is one neighbour before and two after, so three draws: 1000 - 1, 1000 - 2 and 1000 - 3
// troops are lost, leaving 2001, 2002 and 2003. A loss of 4000 - 80 exceeds 3000 and leaves 0.
TEST(Neighbours, OnlyThoseInTheList) {
    struct Case {
        const char* what;
        int active, area, loss;
        std::deque<int> draws;
        std::vector<int> troops;
        const char* report;
    } cases[] = {
        {"first in the list: none before", 1, 1, -1000, {5}, {3000, 2005, 3000, 3000}, "丁的部队受到了牵连！"},
        {"last in the list: none after", 4, 2, -1000, {0, 20}, {3000, 2020, 2000, 3000}, "戊的部队受到了牵连！丁的部队受到了牵连！"},
        {"both sides, nearest first", 2, 2, -1000, {1, 2, 3}, {2001, 3000, 2002, 2003},
         "丙的部队受到了牵连！戊的部队受到了牵连！己的部队受到了牵连！"},
        {"never below 0", 1, 1, -4000, {80}, {3000, 0, 3000, 3000}, "丁的部队受到了牵连！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GameObject> generals = {general("丙", 3, 80, 3000), general("丁", 4, 80, 3000),
                                            general("戊", 5, 80, 3000), general("己", 6, 80, 3000)};
        FixedRandom random;
        random.script = c.draws;
        std::string report;
        harmNeighbours(generals, c.active, c.area, c.loss, random, report);
        std::vector<int> troops;
        for (const auto& g : generals) troops.push_back(g.troops());
        EXPECT_EQ(troops, c.troops);
        EXPECT_EQ(report, c.report);
        EXPECT_TRUE(random.script.empty());
    }
}

TEST(TurnBegin, ModifiersStepTowardZeroCountersDown) {
    GameObject g;
    g.setForceBonus(3);
    g.setStratagemBonus(-2);
    g.setParalysis(2);
    g.setConfusion(1);
    beginTurn(g);
    EXPECT_EQ(g.actionsLeft(), 3);
    EXPECT_EQ(g.forceBonus(), 2);
    EXPECT_EQ(g.stratagemBonus(), -1);
    EXPECT_EQ(g.moraleBonus(), 0);
    EXPECT_EQ(g.paralysis(), 1);
    EXPECT_EQ(g.confusion(), 0);
    // A second turn shows that values which have reached zero stay there instead of passing it.
    beginTurn(g);
    EXPECT_EQ(g.paralysis(), 0);
    EXPECT_EQ(g.stratagemBonus(), 0);
    EXPECT_EQ(g.confusion(), 0);
}

// The counter drops before the choice is made: 3 becomes 2, then 1, both of which block the heavy
// strike, and at 0 it is allowed again.
TEST(TurnBegin, ParalysisThreeRestrictsTheNextTwoRounds) {
    GameObject g = general("甲", 1);
    const GameObject heavy = skill("重", kDuel, 10);
    g.setParalysis(3);  // inflicted in round r
    std::vector<bool> mayStrike;
    for (int round = 1; round <= 3; ++round) {
        beginTurn(g);
        mayStrike.push_back(mayUse(g, heavy));
    }
    EXPECT_EQ(mayStrike, (std::vector<bool>{false, false, true}));
}

// The limits are tested on both sides of their edge: stamina 80 and 81 against a requirement of
// 81, troops 9 and 10. Paralysis blocks the heavy strike only, confusion the troops only.
TEST(ChoiceLimits, StaminaTroopsParalysisConfusion) {
    const GameObject heavy = skill("重", kDuel, 10);
    const GameObject light = skill("轻", kDuel, 9);
    const GameObject troop = skill("步", kTroop, 6, 8);
    GameObject demanding = heavy;
    demanding.setRequiredStamina(81);
    struct Case {
        const char* what;
        int stamina, troops, paralysis, confusion;
        GameObject skill;
        bool allowed;
    } cases[] = {
        {"stamina below the requirement", 80, 5000, 0, 0, demanding, false},
        {"stamina at the requirement", 81, 5000, 0, 0, demanding, true},
        {"troops below 10", 80, 9, 0, 0, troop, false},
        {"troops 10", 80, 10, 0, 0, troop, true},
        {"paralysed: light strike", 80, 5000, 1, 0, light, true},
        {"paralysed: troops", 80, 5000, 1, 0, troop, true},
        {"paralysed: heavy strike", 80, 5000, 1, 0, heavy, false},
        {"confused: troops", 80, 5000, 0, 1, troop, false},
        {"confused: heavy strike", 80, 5000, 0, 1, heavy, true},
    };
    for (const auto& c : cases) {
        GameObject g = general("甲", 1, 100, c.troops);
        g.setStamina(c.stamina);
        g.setParalysis(c.paralysis);
        g.setConfusion(c.confusion);
        EXPECT_EQ(mayUse(g, c.skill), c.allowed) << c.what;
    }
}

// Each item shows just the modifier of its own category: force for duels, stratagem power for
// stratagems, morale and confusion for troops. A negative modifier is worded as a reduction, so -3
// reads as 减3.
TEST(SkillList, HeaderAndItemsShowTheEffects) {
    GameObject g = general("甲", 1, 80, 5000);
    g.setStamina(61);
    g.setParalysis(1);
    g.setForceBonus(2);
    g.setStratagemBonus(-3);
    g.setMoraleBonus(4);
    g.setConfusion(2);
    EXPECT_EQ(skillChoiceHeader(g), "甲，麻蔽，目前体力61，带兵5000，请选择本回合使用的技能：");
    EXPECT_EQ(skillChoiceItem(1, skill("蜻蜓点水", kDuel, 9), g), "1、蜻蜓点水，武力加2");
    EXPECT_EQ(skillChoiceItem(2, skill("火攻", kStratagem, 1), g), "2、火攻，计策威力减3");
    EXPECT_EQ(skillChoiceItem(3, skill("刀盾兵", kTroop, 6), g), "3、刀盾兵，士气加4，混乱中");
    // Clears modifiers and conditions but not losses: stamina stays at 61.
    clearBattleEffects(g);
    EXPECT_EQ(skillChoiceHeader(g), "甲，目前体力61，带兵5000，请选择本回合使用的技能：");
    EXPECT_EQ(skillChoiceItem(3, skill("刀盾兵", kTroop, 6), g), "3、刀盾兵");
}

}  // namespace
