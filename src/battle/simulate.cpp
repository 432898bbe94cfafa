// Engagements between two simulated clients, for the balance tool.

#include "battle/simulate.h"

#include <array>

#include "battle/effects.h"
#include "battle/outcome.h"
#include "battle/round_driver.h"
#include "ports/seeded_random.h"

namespace sanguo {

// Plays engagements between two simulated clients and counts how they end. Each client keeps its
// own BattleState, seen from its side, and resolves every round itself; they exchange only the
// chosen skill and its points. playEngagement repeats choose, receive, resolve, flee and endRound
// until a side has lost, a choice is refused or the round limit is reached, and playMatchup sums
// such runs into a Tally. Choices come from this rule: the usable skill with the most points, or
// at times a random usable one, and item 1 when none is usable.
int chooseBySimpleRule(const BattleState& battle, const SimulationRules& rules, Random& choice) {
    std::vector<int> usable;
    int best = 1;
    int bestPoints = -1;
    for (int i = 1; i <= static_cast<int>(battle.battleSkills.size()); ++i) {
        const GameObject& skill = battle.battleSkills[static_cast<size_t>(i - 1)];
        if (!mayUse(battle.myGeneral, skill)) continue;
        usable.push_back(i);
        const int points = attackPoints(battle.myGeneral, skill);
        // The strict comparison keeps the earliest of equal skills, and starting from -1 lets a
        // skill worth 0 points become the best.
        if (points > bestPoints) {
            best = i;
            bestPoints = points;
        }
    }
    if (usable.empty()) return 1;
    // With bestSkillPercent at 70, draws 1 to 70 take the best skill; 71 to 100 make a second draw
    // among all usable ones, the best included.
    if (choice.between(1, 100) <= rules.bestSkillPercent) return best;
    return usable[static_cast<size_t>(choice.between(1, static_cast<int>(usable.size())) - 1)];
}

namespace {

// One client: its battle state driven round by round, its player's record and generals list,
// its generator for the choices.
struct Client {
    // Must be declared before rounds, which is constructed with a reference to it. For the same
    // reason a Client should not be copied or moved: the new driver would still work on the old
    // battle.
    BattleState battle;
    PlayerRecord player;
    std::vector<GameObject> generals;
    RoundDriver rounds;
    Random& choice;

    Client(const GameObject& mine, const GameObject& theirs, const SkillTables& tables, Random& rules, Random& c)
        : rounds(battle, tables, rules), choice(c) {
        player.gold = 1000;
        generals = {mine};
        battle.myGeneral = mine;
        battle.enemyGeneral = theirs;
        // The index is 1-based and points at the sole entry of generals.
        battle.activeGeneralIndex = 1;
    }

    // The player's choice: false when even the time-out's choice is refused.
    bool choose(const SimulationRules& simulation) {
        return rounds.choose(chooseBySimpleRule(battle, simulation, choice)) || rounds.choose(1);
    }

    // The opponent's "07" arrives.
    bool receive(const Client& sender) {
        const GameObject& skill = sender.battle.mySkill;
        return rounds.takeEnemyChoice(skill.tableKind(), skill.number(), sender.battle.myAttack);
    }

    // Esc during the playback, as the simulated player presses it.
    bool maybeFlee(const SimulationRules& simulation) {
        const GameObject& me = battle.myGeneral;
        if (simulation.fleePercent <= 0) return false;
        // Multiplying both sides avoids a rounded percentage: at fleePercent 30 and maxStamina
        // 100, a stamina of 29 asks to flee and 30 does not.
        if (me.stamina() * 100 >= me.maxStamina() * simulation.fleePercent) return false;
        return rounds.requestFlight();
    }
};

EngagementEnding endingOf(int result) {
    switch (outcomeOf(result)) {
        case EngagementOutcome::fled: return EngagementEnding::fled;
        case EngagementOutcome::fell: return EngagementEnding::fell;
        case EngagementOutcome::captured: return EngagementEnding::captured;
    }
    // Reached when outcomeOf gives none of the three outcomes above.
    return EngagementEnding::undecided;
}

// Table 2, skill 15 becomes 2015; codes stay distinct while skill numbers are below 1000.
int skillCode(const GameObject& skill) { return skill.tableKind() * 1000 + skill.number(); }

// Advances the caller's state and returns a mixed copy of it, so repeated calls give a sequence.
// The unsigned arithmetic is meant to wrap.
std::uint64_t splitMix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

EngagementResult playEngagement(const GameObject& a, const GameObject& b, const SkillTables& tables,
                                const SimulationRules& rules, EngagementRandoms randoms,
                                std::vector<SimulatedRound>* rounds) {
    Client sideA(a, b, tables, randoms.sideA, randoms.choiceA);
    Client sideB(b, a, tables, randoms.sideB, randoms.choiceB);
    sideA.rounds.beginEngagement();
    sideB.rounds.beginEngagement();

    EngagementResult result;
    while (sideA.battle.roundNumber < rules.roundLimit) {
        // Both sides choose before either receives, because receive reads the sender's mySkill and
        // myAttack. Any refusal ends the engagement as undecided.
        if (!sideA.choose(rules) || !sideB.choose(rules) || !sideB.receive(sideA) || !sideA.receive(sideB)) {
            result.disagreements += 1;
            break;
        }
        // The choices are recorded before resolve, which clears both attack figures.
        SimulatedRound round;
        round.skillA = skillCode(sideA.battle.mySkill);
        round.skillB = skillCode(sideB.battle.mySkill);
        round.attackA = sideA.battle.myAttack;
        round.attackB = sideB.battle.myAttack;

        const RoundResult ra = sideA.rounds.resolve(sideA.player, sideA.generals);
        const RoundResult rb = sideB.rounds.resolve(sideB.player, sideB.generals);
        // The clients see the same round mirrored, so a 1 on one side must be a -1 on the other. A
        // mismatch is counted and play goes on.
        if (ra.exchange != -rb.exchange || ra.baseDamage != -rb.baseDamage) result.disagreements += 1;
        // Fleeing is asked after resolve, which sets the new stamina and resets roundStatus.
        round.fleeA = sideA.maybeFlee(rules);
        round.fleeB = sideB.maybeFlee(rules);
        result.rounds = sideA.battle.roundNumber;

        if (rounds) {
            round.exchangeA = ra.exchange;
            round.exchangeB = rb.exchange;
            round.baseDamageA = ra.baseDamage;
            round.baseDamageB = rb.baseDamage;
            // Taken before endRound, so the figures show what the resolution left, not the start
            // of the next round.
            round.staminaA = sideA.battle.myGeneral.stamina();
            round.staminaB = sideB.battle.myGeneral.stamina();
            round.troopsA = sideA.battle.myGeneral.troops();
            round.troopsB = sideB.battle.myGeneral.troops();
            round.summaryA = ra.summary;
            round.summaryB = rb.summary;
            rounds->push_back(std::move(round));
        }

        // Playback step 80 on both clients; a client whose general still stands begins its next round.
        const RoundEnd endA = sideA.rounds.endRound().end;
        const RoundEnd endB = sideB.rounds.endRound().end;
        if (endA.lost || endB.lost) {
            result.winner = endA.lost && endB.lost ? 0 : endA.lost ? 2 : 1;
            result.ending = endingOf(endA.lost ? endA.result : endB.result);
            return result;
        }
    }
    result.winner = 0;
    result.ending = EngagementEnding::undecided;
    return result;
}

EngagementResult playEngagement(const GameObject& a, const GameObject& b, const SkillTables& tables,
                                const SimulationRules& rules, std::uint64_t seed,
                                std::vector<SimulatedRound>* rounds) {
    std::uint64_t state = seed;
    // Initialisers in braces are evaluated left to right, so the four seeds are drawn in a fixed
    // order and the same seed repeats the engagement.
    std::array<SeededRandom, 4> generators{
        SeededRandom(static_cast<std::uint32_t>(splitMix(state))),
        SeededRandom(static_cast<std::uint32_t>(splitMix(state))),
        SeededRandom(static_cast<std::uint32_t>(splitMix(state))),
        SeededRandom(static_cast<std::uint32_t>(splitMix(state)))};
    return playEngagement(a, b, tables, rules, {generators[0], generators[1], generators[2], generators[3]},
                          rounds);
}

std::uint64_t engagementSeed(std::uint64_t seed, std::uint64_t index) {
    // Multiplying by an odd constant maps different indexes to different states, and the mixing
    // keeps them apart, so engagements under one seed do not share a 64-bit seed. Any one can be
    // replayed from its index alone.
    std::uint64_t state = seed ^ (index * 0xD1B54A32D192ED03ull);
    return splitMix(state);
}

void Tally::add(const EngagementResult& r) {
    engagements += 1;
    (r.winner == 1 ? winsA : r.winner == 2 ? winsB : neither) += 1;
    switch (r.ending) {
        case EngagementEnding::fled: fled += 1; break;
        case EngagementEnding::fell: fell += 1; break;
        case EngagementEnding::captured: captured += 1; break;
        case EngagementEnding::undecided: undecided += 1; break;
    }
    rounds += r.rounds;
    disagreements += r.disagreements;
}

void Tally::add(const Tally& o) {
    engagements += o.engagements;
    winsA += o.winsA;
    winsB += o.winsB;
    neither += o.neither;
    fled += o.fled;
    fell += o.fell;
    captured += o.captured;
    undecided += o.undecided;
    rounds += o.rounds;
    disagreements += o.disagreements;
}

Tally Tally::swapped() const {
    Tally t = *this;
    // Only the wins depend on the side; the other counters read the same from both.
    std::swap(t.winsA, t.winsB);
    return t;
}

Tally playMatchup(const GameObject& a, const GameObject& b, const SkillTables& tables, const SimulationRules& rules,
                  int count, std::uint64_t seed) {
    Tally tally;
    // Seeds depend on the index, not on earlier engagements, so raising count keeps the earlier
    // results and adds new ones. A count of 0 or less gives an empty tally.
    for (int i = 0; i < count; ++i)
        tally.add(playEngagement(a, b, tables, rules, engagementSeed(seed, static_cast<std::uint64_t>(i))));
    return tally;
}

}  // namespace sanguo
