// What one battle round costs on the client: resolving it from both choices, and
// building its sound schedule; averaged over every pair of skills of both tables.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "battle/playback.h"
#include "battle/round.h"
#include "data/roster.h"
#include "data/skill_tables.h"

namespace {

// A fast generator so that the figures measure the rules, not the random numbers.
class XorShiftRandom : public sanguo::Random {
public:
    // Advances the 64-bit xorshift state, then maps it onto a..b with both ends included: for
    // between(1, 6) the remainder is 0 to 5, so the result is 1 to 6. b must not be below a; b ==
    // a - 1 would divide by zero.
    int between(int a, int b) override {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return a + static_cast<int>(state_ % static_cast<std::uint64_t>(b - a + 1));
    }
    // The sequence simply runs on, so each run of the program draws from the same one.
    void reseed() override {}

private:
    // Must not start at 0: shifts and xors of 0 give 0 again, and each draw would return a.
    std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

}  // namespace

int main() {
    using Clock = std::chrono::steady_clock;
    using namespace sanguo;
    const auto roster = buildGeneralRoster();
    auto skills = buildSkillTable();
    const auto specials = buildSpecialSkillTable();
    skills.insert(skills.end(), specials.begin(), specials.end());

    XorShiftRandom random;
    PlayerRecord player;
    player.gold = 1000;
    std::vector<GameObject> generals(roster.begin(), roster.begin() + 5);
    BattleState start;
    // Indexing is unchecked, so the roster needs at least 391 entries for the two generals picked
    // here.
    start.myGeneral = roster[100];   // 关羽
    start.enemyGeneral = roster[390];  // 诸葛亮
    start.activeGeneralIndex = 3;

    std::size_t rounds = 0;
    std::size_t textBytes = 0;
    std::size_t operations = 0;
    double resolveUs = 0;
    double scheduleUs = 0;
    constexpr int passes = 20;
    for (int pass = 0; pass < passes; ++pass) {
        for (const GameObject& mine : skills) {
            for (const GameObject& theirs : skills) {
                // A fresh copy per pair, so no round starts from the battle state the last one
                // left. The copy and the attack points come before t0 and stay out of both
                // timings.
                BattleState b = start;
                b.mySkill = mine;
                b.enemySkill = theirs;
                b.myAttack = attackPoints(b.myGeneral, mine);
                b.enemyAttack = attackPoints(b.enemyGeneral, theirs);
                const auto t0 = Clock::now();
                const RoundResult r = resolveRound(b, player, generals, random);
                // One reading ends the first interval and starts the second.
                const auto t1 = Clock::now();
                const auto schedule = roundPlayback(b);
                const auto t2 = Clock::now();
                resolveUs += std::chrono::duration<double, std::micro>(t1 - t0).count();
                scheduleUs += std::chrono::duration<double, std::micro>(t2 - t1).count();
                textBytes += r.summary.size();
                operations += schedule.size();
                ++rounds;
            }
        }
    }
    // The times divide as doubles, the byte and operation counts as integers, rounding down. With
    // 50 skills, rounds would be 20 * 50 * 50 = 50000.
    std::printf("resolve one round        %8.3f us per round (%zu rounds, %zu summary bytes each)\n",
                resolveUs / rounds, rounds, textBytes / rounds);
    std::printf("build its sound schedule %8.3f us per round (%zu operations each)\n", scheduleUs / rounds,
                operations / rounds);
    return 0;
}
