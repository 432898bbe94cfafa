/*
 * Checks the rules of a round from the bottom up. First come the comparisons of two skills,
 * dominates and exchangeOf, and the points of an attack; then resolveRound, which combines them
 * into losses, statuses, travel and a summary text; then the skill list, from its drawing through
 * a choice to the next round. Random draws come from a script, so a test fixes both their values
 * and how many are used. One test resolves each pairing from both sides, because the two clients
 * reckon the round separately and must agree.
 */
#include "battle/round.h"

#include <gtest/gtest.h>

#include "battle/outcome.h"
#include "battle_fixture.h"
#include "data/skill_tables.h"

using namespace sanguo;
using namespace sanguo::testing;

namespace {

// Skills of every kind the rules tell apart, with their travel steps.
const GameObject light = skill("轻", kDuel, 9, 0, 21);
const GameObject heavy = skill("重", kDuel, 10, 0, 23);
const GameObject allOut = skill("博", kDuel, 11, 0, 25);
const GameObject fire = skill("火", kStratagem, 1, 2, 24);           // countered by water
const GameObject wood = skill("风", kStratagem, 4, 0, 24);           // no counter
const GameObject commander = skill("主", kStratagem, 12, 0, 18);
const GameObject support = skill("辅", kStratagem, 14, 0, 0);
const GameObject infantry = skill("步", kTroop, 6, 8, 24);           // countered by cavalry
const GameObject cavalry = skill("骑", kTroop, 8, 7, 24);            // countered by archers
const GameObject archers = skill("弓", kTroop, 7, 6, 15);
const GameObject trap = skill("阵", kStratagem, 1, 6, 24);           // a stratagem infantry counters

// The rule is asked in one direction only: whether x with a points dominates y with b points.
struct DominanceCase {
    const char* what;
    GameObject x;
    int a;
    GameObject y;
    int b;
    bool dominates;
};

TEST(Dominance, RulesAndTheCounterException) {
    // The point limits are inclusive. A duel needs a fifth: 20 x 5 = 100 is enough against 100, 19
    // x 5 = 95 is not. Troops need a twentieth: 5 x 20 = 100 is enough, 4 x 20 = 80 is not. The
    // trap has a counter series and so would dominate troops, but infantry is that very series,
    // which takes the dominance away whatever the points.
    const DominanceCase cases[] = {
        {"any skill over a support skill", light, 0, support, 0, true},
        {"support over support", support, 0, support, 0, false},
        {"duel over stratagem at a fifth of its points", heavy, 20, fire, 100, true},
        {"duel below a fifth of the stratagem", heavy, 19, fire, 100, false},
        {"duel never over a commander stratagem", heavy, 1000, commander, 1, false},
        {"stratagem with a counter series over troops", fire, 0, infantry, 1000, true},
        {"stratagem without a counter series", wood, 1000, infantry, 0, false},
        {"troops over duel at a twentieth of its points", infantry, 5, light, 100, true},
        {"troops below a twentieth", infantry, 4, light, 100, false},
        {"commander stratagem over any duel", commander, 0, allOut, 1000, true},
        {"not over the skill that counters it", trap, 1000, infantry, 0, false},
        {"duel against duel", allOut, 1000, light, 0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(dominates(c.x, c.a, c.y, c.b), c.dominates) << c.what;
}

// The result is 1 when the player's skill prevails, -1 when the opponent's does and 0 when neither
// does. Pairs are entered from both sides, since swapping them must only change the sign. Points
// do not matter for a counter: infantry with 1 beats the trap with 100.
TEST(Exchange, DominanceFirstThenCounters) {
    struct Case {
        const char* what;
        GameObject mine;
        int a;
        GameObject theirs;
        int b;
        int exchange;
    } table[] = {
        {"neither dominates nor counters", light, 500, heavy, 30, 0},
        {"mine dominates", heavy, 20, fire, 100, 1},
        {"theirs dominates", fire, 100, heavy, 20, -1},
        {"theirs counters mine", trap, 100, infantry, 1, -1},
        {"mine counters theirs", infantry, 1, trap, 100, 1},
        {"cavalry counters infantry", cavalry, 1, infantry, 100, 1},
        {"infantry countered by cavalry", infantry, 100, cavalry, 1, -1},
    };
    for (const auto& c : table) EXPECT_EQ(exchangeOf(c.mine, c.a, c.theirs, c.b), c.exchange) << c.what;
}

TEST(AttackPoints, ByCategoryWithTheGeneralsModifiers) {
    GameObject g = general("甲", 1, 80, 5000);  // force 70, strategy 80
    g.setForceBonus(2);
    g.setStratagemBonus(-3);
    g.setMoraleBonus(4);
    // Takes the skill by value, so the shared constants keep their figures.
    auto with = [](GameObject s, int damage, int stratagemDamage) {
        s.setDamage(damage);
        s.setStratagemDamage(stratagemDamage);
        return s;
    };
    EXPECT_EQ(attackPoints(g, with(light, 16, 0)), 135);   // (80 + 70) x (16 + 2) / 20
    EXPECT_EQ(attackPoints(g, with(light, 15, 0)), 127);   // 127.5 truncated
    EXPECT_EQ(attackPoints(g, with(fire, 0, 24)), 168);    // 80 x (24 - 3) / 10
    // The figure is missing, so the -3 modifier is not applied either; 80 x (0 - 3) / 10 would be
    // negative.
    EXPECT_EQ(attackPoints(g, with(fire, 16, 0)), 0);      // a stratagem without a stratagem figure
    EXPECT_EQ(attackPoints(g, with(infantry, 20, 0)), 120);  // 5000 x (20 + 4) / 1000
    // A category outside the three known ones gives 0, even with both damage figures set.
    EXPECT_EQ(attackPoints(g, with(skill("特", 4, 13), 50, 50)), 0);
}

// One round seen from the player's side: what goes in, the scripted draws, and what must come out.
// Losses are negative when the player suffers them, and a positive staminaHit is a blow to the
// opponent.
struct ResolutionCase {
    const char* what;
    GameObject mine;
    int myAttack;
    GameObject theirs;
    int enemyAttack;
    int stamina, troops;
    std::deque<int> draws;
    int exchange, staminaHit, troopLoss;
    int staminaAfter, troopsAfter;
    int myStatus, enemyStatus;
    int myTravel, theirTravel;
};

// In an even exchange the difference of the points counts, otherwise the winner's full points; a
// tenth of that is the basic hit. Light strikes and stratagems then halve it and all-out strikes
// double it. For example, 100 against 400 gives 300 / 10 = 30, so 15 for a light strike and 60 for
// an all-out one, while the commander stratagem prevails with its full 400 / 10 = 40, halved to
// 20.
TEST(Resolution, EveryBranchOfTheExchange) {
    // A troop attack that does not lose still costs a tenth of the enemy's points plus the draw:
    // 300 / 10 + 4 = 34, and 100 / 10 + 7 = 17. Hits are at least 1 and at most what is left: (110
    // - 100) / 10 / 2 truncates to 0 and becomes 1, and 400 / 10 x 2 = 80 is cut to the 30 stamina
    // remaining. A troop skill that prevails travels one step further, 24 to 25, except for the
    // archers.
    const ResolutionCase cases[] = {
        {"even, nothing lost", light, 300, heavy, 300, 80, 5000, {}, 0, 0, 0, 80, 5000, 0, 0, 21, 23},
        {"even, troops still cost troops", infantry, 300, infantry, 300, 80, 5000, {4}, 0, 0, -34, 80, 4966, 0, 0, 24, 24},
        {"loses with a light strike: half", light, 100, heavy, 400, 80, 5000, {50}, 0, -15, 0, 65, 5000, 0, 0, 21, 23},
        {"loses with an all-out strike: double", allOut, 100, heavy, 400, 80, 5000, {50}, 0, -60, 0, 20, 5000, 1, 0, 25, 23},
        {"loses to a stratagem: half, and troops", heavy, 100, commander, 400, 80, 5000, {30}, -1, -20, -1990, 60, 3010, 0, 0, 23, 26},
        {"loses with troops: troops only", infantry, 100, cavalry, 400, 80, 5000, {100}, -1, 0, -4060, 80, 940, 0, 0, 24, 25},
        {"a loss of 0 costs 1", light, 100, heavy, 110, 80, 5000, {50}, 0, -1, 0, 79, 5000, 0, 0, 21, 23},
        {"no more than the stamina left", allOut, 0, heavy, 400, 30, 5000, {50}, 0, -30, 0, 0, 5000, 2, 0, 25, 23},
        {"no more than the troops left", infantry, 100, cavalry, 400, 80, 2000, {100}, -1, 0, -2000, 80, 0, 0, 0, 24, 25},
        {"wins against a light strike: half", heavy, 400, light, 100, 80, 5000, {}, 0, 15, 0, 80, 5000, 0, 0, 23, 21},
        {"wins against an all-out strike: double", heavy, 400, allOut, 100, 80, 5000, {}, 0, 60, 0, 80, 5000, 0, 1, 23, 25},
        {"wins with a stratagem: half", fire, 300, heavy, 10, 80, 5000, {}, 0, 14, 0, 80, 5000, 0, 0, 24, 23},
        {"wins against troops: their troops take it", fire, 300, infantry, 100, 80, 5000, {}, 1, 0, 0, 80, 5000, 0, 0, 25, 24},
        {"a win of 0 counts 1", heavy, 12, light, 0, 80, 5000, {}, 0, 1, 0, 80, 5000, 0, 0, 23, 21},
        {"a winning troop attack costs troops", cavalry, 400, infantry, 100, 80, 5000, {7}, 1, 0, -17, 80, 4983, 0, 0, 25, 24},
        {"archers win without travelling further", archers, 100, heavy, 100, 80, 5000, {3}, 1, 10, -13, 80, 4987, 0, 0, 15, 23},
        {"a strike that beats a stratagem travels 49", heavy, 100, fire, 100, 80, 5000, {}, 1, 10, 0, 80, 5000, 0, 0, 49, 24},
        {"beaten by a strike, a stratagem's sound stays", fire, 100, heavy, 100, 80, 5000, {50}, -1, -10, 0, 70, 5000, 0, 0, 24, 49},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BattleState b;
        b.myGeneral = general("甲", 1, 80, c.troops);
        b.myGeneral.setStamina(c.stamina);
        b.enemyGeneral = general("乙", 2);
        // Several winning rows deal 10 to 15, more than these 5, and still expect enemy status 0.
        b.enemyGeneral.setStamina(5);  // the resolution counts the opponent at full stamina
        b.mySkill = c.mine;
        b.enemySkill = c.theirs;
        b.myAttack = c.myAttack;
        b.enemyAttack = c.enemyAttack;
        PlayerRecord player;
        std::vector<GameObject> generals;
        FixedRandom random;
        random.script = c.draws;
        const RoundResult r = resolveRound(b, player, generals, random);
        EXPECT_EQ(r.exchange, c.exchange);
        EXPECT_EQ(r.staminaHit, c.staminaHit);
        EXPECT_EQ(r.troopLoss, c.troopLoss);
        EXPECT_EQ(b.myGeneral.stamina(), c.staminaAfter);
        EXPECT_EQ(b.myGeneral.troops(), c.troopsAfter);
        EXPECT_EQ(b.myGeneral.roundStatus(), c.myStatus);
        EXPECT_EQ(b.enemyGeneral.roundStatus(), c.enemyStatus);
        EXPECT_EQ(b.mySkill.roundTravel(), c.myTravel);
        EXPECT_EQ(b.enemySkill.roundTravel(), c.theirTravel);
        EXPECT_EQ(b.exchangeResult, c.exchange);
        EXPECT_EQ(b.lastStaminaChange, c.staminaHit);
        // Leftover draws would mean that a branch rolled less often than its row says.
        EXPECT_TRUE(random.script.empty());
        EXPECT_EQ(random.reseeds, 1);
        EXPECT_EQ(b.roundNumber, 1);
        // The points are used up by the resolution, so they cannot carry over into the next round.
        EXPECT_EQ(b.myAttack, 0);
        EXPECT_EQ(b.enemyAttack, 0);
    }
}

// Shared set-up for the summary texts. The round number starts at 2, and resolveRound counts it up
// before writing the text, which is why the summaries speak of round 3.
struct SummaryFixture : ::testing::Test {
    BattleState b;
    PlayerRecord player;
    std::vector<GameObject> generals;
    FixedRandom random;
    void SetUp() override {
        b.myGeneral = general("甲", 1);
        b.enemyGeneral = general("乙", 2);
        b.roundNumber = 2;
    }
    RoundResult resolve(GameObject mine, int a, GameObject theirs, int e) {
        b.mySkill = std::move(mine);
        b.enemySkill = std::move(theirs);
        b.myAttack = a;
        b.enemyAttack = e;
        return resolveRound(b, player, generals, random);
    }
};

TEST_F(SummaryFixture, NobodyHit) {
    EXPECT_EQ(resolve(light, 300, heavy, 300).summary,
              "甲一招轻对乙一招重！\r\n轻击300:重击300，结果：甲损失了0点体力和0名兵卒！\r\n"
              "第3回合结束，甲目前体力80，兵力5000人。");
}

// The stamina hit is 0 here because troops take the blow, yet the text must still report the
// opponent's losses.
TEST_F(SummaryFixture, OpponentHit) {
    EXPECT_EQ(resolve(fire, 300, infantry, 100).summary,
              "甲一招火对乙一招步！\r\n火系300:步兵100，结果：乙损兵折将！\r\n甲损失了0名兵卒！\r\n"
              "第3回合结束，甲目前体力80，兵力5000人。");
}

// Effects of both skills are reported between the result and the losses: the player's own gain
// first, then what the opponent's skill imposes.
TEST_F(SummaryFixture, EffectsBetweenResultAndLosses) {
    GameObject rallying = heavy;
    rallying.setForceBonus(6);
    GameObject binding = commander;
    binding.setForceBonus(-6);
    binding.setParalysis(3);
    // One draw for the troops lost to the stratagem. The same exchange stands in the resolution
    // table, with 20 stamina and 1990 men lost.
    random.script = {30};
    const RoundResult r = resolve(rallying, 100, binding, 400);
    EXPECT_EQ(r.summary,
              "甲一招重对乙一招主！\r\n重击100:主将系400，结果：甲提升了自己的攻击力！攻击力受到了压制！"
              "行动能力受到了限制！甲损失了20点体力和1990名兵卒！\r\n第3回合结束，甲目前体力60，兵力3010人。");
    EXPECT_EQ(b.myGeneral.forceBonus(), -6);  // the penalty replaces the bonus of the same round
    EXPECT_EQ(b.myGeneral.paralysis(), 3);
}

// A rejected skill stays in the pool: after skill 2 is refused, position 31 is still skill 32 and
// position 2 is skill 3. Accepted skills leave it, so once 3 and 32 are gone, position 26 is skill
// 28. The result is sorted by number, not by order of drawing.
TEST(Arrangement, FirstSkillThenAllowedDrawsInNumberOrder) {
    const auto skills = buildSkillTable();
    const auto specials = buildSpecialSkillTable();
    GameObject g = general("甲", 1, 50, 5000);
    g.setKnowledge(50);
    g.setForce(50);
    g.setSpeed(50);
    g.setPrestige(50);
    g.setSkillCount(5);
    // Pool after skill 1: skills 2..36; position 1 is skill 2 (force 75: redrawn), position 31 skill 32,
    // then 2 (skill 3), 27 (skill 29, force 70: redrawn), 26 (skill 28), 3 (skill 5).
    FixedRandom random{1, 31, 2, 27, 26, 3};
    const auto arranged = arrangeSkills(g, {skills, specials}, random);
    std::vector<int> numbers;
    for (const auto& s : arranged) numbers.push_back(s.number());
    EXPECT_EQ(numbers, (std::vector<int>{1, 3, 5, 28, 32}));
    EXPECT_EQ(arranged.front().name(), "蜻蜓点水");
    EXPECT_TRUE(random.script.empty());
    EXPECT_EQ(random.reseeds, 1);
}

TEST(Arrangement, StopsWhenNoAllowedSkillIsLeft) {
    const auto skills = buildSkillTable();
    const auto specials = buildSpecialSkillTable();
    GameObject g = general("甲", 1, 0, 0);  // only the nine skills without requirements
    g.setForce(0);
    g.setSpeed(0);
    g.setPrestige(0);
    // One more than can be had, so the drawing has to end by itself. Rejected skills stay in the
    // pool, and without that stop it would go on for ever.
    g.setSkillCount(10);
    // Drawn from the highest number down, so that each removal leaves the lower positions
    // unchanged and position p remains skill p + 1.
    FixedRandom random{31, 29, 27, 13, 11, 9, 4, 2};  // skills 32, 30, 28, 14, 12, 10, 5, 3
    const auto arranged = arrangeSkills(g, {skills, specials}, random);
    std::vector<int> numbers;
    for (const auto& s : arranged) numbers.push_back(s.number());
    EXPECT_EQ(numbers, (std::vector<int>{1, 3, 5, 10, 12, 14, 28, 30, 32}));
    EXPECT_EQ(random.draws, 8);
}

TEST(Arrangement, SpecialSkillsJoinAtTheEndOnTheirAvailabilityRoll) {
    const auto skills = buildSkillTable();
    const auto specials = buildSpecialSkillTable();
    GameObject g = general("甲", 1);
    // Skill 1 fills the only ordinary place without a draw, so the script holds nothing but the
    // availability rolls. The special skills come on top of this count.
    g.setSkillCount(1);
    g.insertSpecialSkill(6, 0);   // availability 50
    g.insertSpecialSkill(17, 0);  // 35
    g.insertSpecialSkill(4, 0);   // 35
    // Each roll runs from 1 to the skill's availability. 26 and 35 let a skill in, 25 does not, so
    // skill 17 is left out. The others keep the order in which they were inserted, 6 before 4.
    FixedRandom random{26, 25, 35};
    const auto arranged = arrangeSkills(g, {skills, specials}, random);
    ASSERT_EQ(arranged.size(), 3u);
    EXPECT_EQ(arranged[1].name(), "铜雀春声");
    EXPECT_EQ(arranged[2].name(), "虎虎生威");
    EXPECT_EQ(arranged[2].tableKind(), 2);
    EXPECT_EQ(random.ranges, (std::vector<std::pair<int, int>>{{1, 50}, {1, 35}, {1, 35}}));
}

// Positions count from 1. Choosing also sets the attack points for the round, so the general and
// his bonuses must be in place beforehand.
TEST(ChooseSkill, FirstSkillStaysOthersAreUsedUp) {
    BattleState b;
    b.myGeneral = general("甲", 1);
    GameObject strike = light;
    strike.setDamage(16);
    b.battleSkills = {strike, heavy, infantry};
    ASSERT_TRUE(chooseSkill(b, 1));
    EXPECT_EQ(b.battleSkills.size(), 3u);
    EXPECT_EQ(b.myAttack, 120);  // (80 + 70) x 16 / 20
    ASSERT_TRUE(chooseSkill(b, 2));
    EXPECT_EQ(b.mySkill.name(), "重");
    EXPECT_EQ(b.battleSkills.size(), 2u);
    EXPECT_EQ(b.battleSkills[1].name(), "步");

    // A paralysed general is refused the second item, and the refusal must leave the list and the
    // empty skill as they were.
    b.myGeneral.setParalysis(2);
    b.mySkill = GameObject{};
    b.battleSkills = {light, heavy};
    EXPECT_FALSE(chooseSkill(b, 2));
    EXPECT_EQ(b.battleSkills.size(), 2u);
    EXPECT_EQ(b.mySkill.name(), "");
}

}  // namespace

namespace {

// Each client resolves the round from its own side; what one counts as the blow it deals
// the other must count as the blow it takes, for every pair of skills of both tables.
TEST(TwoClients, SeeEveryRoundFromBothSides) {
    auto skills = buildSkillTable();
    const auto specials = buildSpecialSkillTable();
    // Both tables in one list, so ordinary skills also meet special ones.
    skills.insert(skills.end(), specials.begin(), specials.end());
    const std::pair<int, int> attacks[] = {{100, 100}, {300, 40}, {40, 300}, {5, 400}, {0, 9}};
    LowestRandom random;
    PlayerRecord player;
    std::vector<GameObject> generals;
    auto resolveAs = [&](const GameObject& mine, int a, const GameObject& theirs, int e) {
        // A fresh state for each call, so bonuses, paralysis or losses from one pairing cannot
        // influence the next.
        BattleState b;
        b.myGeneral = general("甲", 1, 10000);
        b.enemyGeneral = general("乙", 2, 10000);
        b.mySkill = mine;
        b.enemySkill = theirs;
        b.myAttack = a;
        b.enemyAttack = e;
        return resolveRound(b, player, generals, random);
    };
    int mismatches = 0;
    for (const auto& x : skills) {
        for (const auto& y : skills) {
            for (auto [a, e] : attacks) {
                const RoundResult here = resolveAs(x, a, y, e);
                const RoundResult there = resolveAs(y, e, x, a);
                // Exchange and stamina hit must be exact opposites. Troop losses are not compared,
                // because each result reports only those of its own side.
                if (here.exchange != -there.exchange || here.staminaHit != -there.staminaHit) {
                    // Details are printed for the first five mismatches only; the count goes on,
                    // and the final check reports the total.
                    if (++mismatches <= 5)
                        ADD_FAILURE() << x.name() << " " << a << " against " << y.name() << " " << e << ": exchange "
                                      << here.exchange << "/" << there.exchange << ", stamina " << here.staminaHit
                                      << "/" << there.staminaHit;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(NextRound, SkillsClearedListRedrawnAfterEveryThirdRound) {
    const auto skills = buildSkillTable();
    const auto specials = buildSpecialSkillTable();
    // Round 2 keeps the list and round 3, a multiple of three, draws it anew.
    for (int round : {2, 3}) {
        BattleState b;
        b.myGeneral = general("甲", 1);
        // With one place the new list is just skill 1, so no random draw has to be scripted. The
        // old list holds the heavy strike instead, which shows whether it was kept or replaced.
        b.myGeneral.setSkillCount(1);
        b.myGeneral.setForceBonus(3);
        b.mySkill = heavy;
        b.enemySkill = light;
        b.battleSkills = {heavy};
        b.roundNumber = round;
        FixedRandom random;
        startNextRound(b, {skills, specials}, random);
        EXPECT_EQ(b.mySkill.name(), "");
        EXPECT_EQ(b.enemySkill.name(), "");
        // A bonus wears off by one each round, here from 3 to 2, whether or not the list is
        // redrawn.
        EXPECT_EQ(b.myGeneral.forceBonus(), 2);
        EXPECT_EQ(b.myGeneral.actionsLeft(), 3);
        ASSERT_EQ(b.battleSkills.size(), 1u);
        EXPECT_EQ(b.battleSkills[0].name(), round == 3 ? "蜻蜓点水" : "重");
    }
}

}  // namespace
