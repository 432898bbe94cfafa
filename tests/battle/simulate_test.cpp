/*
 * Plays seeded engagements between chosen generals and checks what must hold whatever the draws
 * give: a seed repeats round by round, the two sides' figures for an exchange mirror each other,
 * and the tallies of a matchup add up. The fixture builds the roster and both skill tables anew
 * for each test and hands them to playEngagement, which returns a result and fills the list of
 * rounds it is given, or to playMatchup, which sums many engagements into a Tally. A separate test
 * feeds chooseBySimpleRule scripted draws, so the numbers in its table settle the choice.
 */
#include "battle/simulate.h"

#include <gtest/gtest.h>

#include "battle/round.h"
#include "battle_fixture.h"
#include "data/roster.h"
#include "data/skill_tables.h"

using namespace sanguo;
using namespace sanguo::testing;

namespace {

struct Simulation : ::testing::Test {
    std::vector<GameObject> roster = buildGeneralRoster();
    std::vector<GameObject> ordinary = buildSkillTable();
    std::vector<GameObject> special = buildSpecialSkillTable();
    // Members are initialised in the order declared, so both skill vectors must stay above the
    // tables built from them.
    SkillTables tables{ordinary, special};
    SimulationRules rules;
    // Roster numbers count from 1: general 101 sits at index 100. The number must lie between 1
    // and the roster's size.
    const GameObject& at(int number) { return roster[static_cast<size_t>(number - 1)]; }
};

// 关羽 against 诸葛亮, 吕布 against 曹冲, 华佗 against 兀突骨, 刘安 against 貂婵.
constexpr std::pair<int, int> kPairings[] = {{101, 391}, {186, 15}, {120, 278}, {165, 61}};

TEST_F(Simulation, ASeededEngagementReplaysIdentically) {
    for (auto [a, b] : kPairings) {
        SCOPED_TRACE(at(a).name() + " - " + at(b).name());
        std::vector<SimulatedRound> first, again, other;
        const EngagementResult r1 = playEngagement(at(a), at(b), tables, rules, 42, &first);
        const EngagementResult r2 = playEngagement(at(a), at(b), tables, rules, 42, &again);
        playEngagement(at(a), at(b), tables, rules, 43, &other);
        EXPECT_EQ(r1, r2);
        EXPECT_EQ(first, again);
        // Two seeds may well reach the same final result, so the difference is looked for in the
        // rounds.
        EXPECT_NE(first, other);
        EXPECT_EQ(static_cast<int>(first.size()), r1.rounds);
    }
}

TEST_F(Simulation, BothSidesAgreeOnEveryExchangeAndTheEndFitsTheLastRound) {
    for (auto [a, b] : kPairings) {
        for (std::uint64_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(at(a).name() + " - " + at(b).name() + " seed " + std::to_string(seed));
            std::vector<SimulatedRound> rounds;
            const EngagementResult r = playEngagement(at(a), at(b), tables, rules, seed, &rounds);
            EXPECT_EQ(r.disagreements, 0);
            for (const SimulatedRound& round : rounds) {
                EXPECT_EQ(round.exchangeA, -round.exchangeB);
                EXPECT_EQ(round.baseDamageA, -round.baseDamageB);
            }
            // Stops here on an empty list, since back() on an empty vector is undefined.
            ASSERT_FALSE(rounds.empty());
            const SimulatedRound& last = rounds.back();
            // A winner of 1 is side A, so the loser is B. Any other value reads A's stamina, which
            // the undecided case does not use.
            const int loserStamina = r.winner == 1 ? last.staminaB : last.staminaA;
            switch (r.ending) {
                case EngagementEnding::fell: EXPECT_EQ(loserStamina, 0); break;
                case EngagementEnding::fled: EXPECT_TRUE(r.winner == 1 ? last.fleeB : last.fleeA); break;
                case EngagementEnding::captured: break;
                case EngagementEnding::undecided: ADD_FAILURE() << "300 rounds without an end"; break;
            }
        }
    }
}

TEST_F(Simulation, RatesSumToOne) {
    struct Case {
        int a, b, roundLimit, fleePercent;
    } cases[] = {{101, 391, 300, 20}, {186, 15, 300, 0}, {120, 278, 2, 20}};
    for (const Case& c : cases) {
        // The rules belong to the fixture and last through the loop, so both fields are set again
        // for each case.
        rules.roundLimit = c.roundLimit;
        rules.fleePercent = c.fleePercent;
        const Tally t = playMatchup(at(c.a), at(c.b), tables, rules, 200, 7);
        EXPECT_EQ(t.engagements, 200);
        // Winners and endings are two separate splits of the same 200 engagements, so each must
        // add up to the whole.
        EXPECT_DOUBLE_EQ(t.rate(t.winsA) + t.rate(t.winsB) + t.rate(t.neither), 1.0);
        EXPECT_DOUBLE_EQ(t.rate(t.fled) + t.rate(t.fell) + t.rate(t.captured) + t.rate(t.undecided), 1.0);
        EXPECT_GE(t.averageRounds(), 1.0);
        EXPECT_LE(t.averageRounds(), c.roundLimit);
        if (c.fleePercent == 0) {
            EXPECT_EQ(t.fled, 0);
        }
        const Tally s = t.swapped();
        EXPECT_EQ(s.winsA, t.winsB);
    }
}

TEST(SimpleRule, TakesTheStrongestUsableSkillOrAnyUsableOne) {
    const std::vector<GameObject> ordinary = buildSkillTable();
    auto skill = [&](int n) { return ordinary[static_cast<size_t>(n - 1)]; };
    struct Case {
        const char* what;
        int paralysis, bestPercent;
        // The first draw is held against bestPercent: 70 against 70 takes the strongest, 71
        // misses. After a miss the second draw picks among the usable skills by position, so 3
        // gives the third.
        std::deque<int> draws;
        int chosen;
    } cases[] = {
        // 蜻蜓点水, 千钧一击, 火攻, 轻骑兵: 120, 195, 192 and 160 points for this general.
        {"the strongest", 0, 70, {70}, 2},
        {"any usable: the draw misses the best", 0, 70, {71, 3}, 3},
        {"paralysed: only the light strike and troops", 2, 100, {1}, 4},
        {"paralysed, any usable", 2, 0, {1, 1}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BattleState b;
        b.myGeneral = general("甲", 7);  // stamina 80, force 70, strategy 80, 5000 troops
        b.myGeneral.setParalysis(c.paralysis);
        b.battleSkills = {skill(1), skill(3), skill(10), skill(32)};
        ASSERT_EQ(attackPoints(b.myGeneral, skill(3)), 195);
        FixedRandom choice;
        choice.script = c.draws;
        SimulationRules rules;
        rules.bestSkillPercent = c.bestPercent;
        EXPECT_EQ(chooseBySimpleRule(b, rules, choice), c.chosen);
        // A leftover draw would mean the rule drew less often than expected: once when it takes
        // the strongest, twice otherwise.
        EXPECT_TRUE(choice.script.empty());
    }
}

}  // namespace
