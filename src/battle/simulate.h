#pragma once
// Engagements played without players, for the balance tool sanguo-sim: two
// battle states, one per side, each driven by the round driver its own client
// uses (battle/round_driver.h: arrangement, turn begin, choice, the opponent's
// "07" checked and copied from the tables, resolution with the side's own Random,
// flight request, end-of-round check), with each side's skill chosen by a simple
// rule instead of a player.

#include <cstdint>
#include <string>
#include <vector>

#include "battle/battle_state.h"
#include "ports/random.h"

namespace sanguo {

// How the two simulated players choose.
struct SimulationRules {
    // Percent chance of taking the usable skill worth the most attack points;
    // otherwise any usable skill of the list, each alike.
    int bestSkillPercent = 70;
    // A general neither hit hard nor down asks to flee when his stamina is below
    // this percent of his maximum (0: never).
    int fleePercent = 20;
    // An engagement still going after this many rounds is left undecided.
    int roundLimit = 300;
};

// The index (1-based, into battle.battleSkills) the rule picks, among the skills
// mayUse allows; 1 (the plain light strike, as the time-out picks) when none is allowed.
int chooseBySimpleRule(const BattleState& battle, const SimulationRules& rules, Random& choice);

// How an engagement ended. Winner 0 is neither side: both generals fled in the
// same round, or the round limit was reached (ending undecided).
enum class EngagementEnding { fled, fell, captured, undecided };

struct EngagementResult {
    int winner = 0;  // 1 side A, 2 side B, 0 neither
    EngagementEnding ending = EngagementEnding::undecided;
    int rounds = 0;
    // Rounds in which the two sides saw the exchange differently, or a side refused
    // the other's "07"; the rules make both sides agree, so this stays 0.
    int disagreements = 0;
    bool operator==(const EngagementResult&) const = default;
};

// One round as each side resolved it.
struct SimulatedRound {
    int skillA = 0, skillB = 0;  // table kind x 1000 + number
    int attackA = 0, attackB = 0;
    int exchangeA = 0, exchangeB = 0;      // each side's exchange, from its own side
    int baseDamageA = 0, baseDamageB = 0;  // each side's base damage, from its own side
    int staminaA = 0, staminaB = 0;        // after the round, each on its own client
    int troopsA = 0, troopsB = 0;
    bool fleeA = false, fleeB = false;     // flight asked during the playback
    std::string summaryA, summaryB;
    bool operator==(const SimulatedRound&) const = default;
};

// The random numbers of one engagement: each side's client has its own generator
// for the rules, and each simulated player his own for the choices.
struct EngagementRandoms {
    Random& sideA;
    Random& sideB;
    Random& choiceA;
    Random& choiceB;
};

// Plays one engagement between roster generals a and b (fresh from the roster,
// full stamina and troops). `rounds`, when given, receives every round.
EngagementResult playEngagement(const GameObject& a, const GameObject& b, const SkillTables& tables,
                                const SimulationRules& rules, EngagementRandoms randoms,
                                std::vector<SimulatedRound>* rounds = nullptr);

// The same with four seeded generators derived from `seed`: a seed replays its engagement.
EngagementResult playEngagement(const GameObject& a, const GameObject& b, const SkillTables& tables,
                                const SimulationRules& rules, std::uint64_t seed,
                                std::vector<SimulatedRound>* rounds = nullptr);

// A seed of its own for engagement `index` of a run started with `seed`.
std::uint64_t engagementSeed(std::uint64_t seed, std::uint64_t index);

// Engagements counted by how they ended, seen from side A.
struct Tally {
    long engagements = 0;
    long winsA = 0, winsB = 0, neither = 0;
    long fled = 0, fell = 0, captured = 0, undecided = 0;
    long rounds = 0;
    long disagreements = 0;

    void add(const EngagementResult& result);
    void add(const Tally& other);
    // The same engagements seen from side B.
    Tally swapped() const;
    double rate(long count) const { return engagements ? static_cast<double>(count) / engagements : 0.0; }
    double averageRounds() const { return rate(rounds); }
};

// Plays `count` engagements of a against b, engagement i with engagementSeed(seed, i).
Tally playMatchup(const GameObject& a, const GameObject& b, const SkillTables& tables, const SimulationRules& rules,
                  int count, std::uint64_t seed);

}  // namespace sanguo
