// sanguo-sim: the balance tool. Plays engagements between roster generals with
// two simulated clients (battle/simulate.h) and prints how they end.
//
//   sanguo-sim --a 101 --b 391 [--count 1000]       one pairing
//   sanguo-sim --faction 1 --against 2 [--count 20]  every general of one faction against every one of another
//   sanguo-sim --sample 20000 [--count 5]            that many pairings drawn from the whole roster
// and --seed N, --best P, --flee P, --rounds N, --top K (see --help).

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "battle/simulate.h"
#include "data/roster.h"
#include "data/skill_tables.h"
#include "kit/command_line.h"
#include "ports/seeded_random.h"

using namespace sanguo;

namespace {

// What the command line asked for. Zero in a, b, faction, against, sample or count means the
// option was not given; this works because the handlers accept none of them as zero. The mode is
// worked out from which of these are set.
struct Options {
    int a = 0, b = 0;
    int faction = 0, against = 0;
    int sample = 0;
    int count = 0;  // 0: the mode's default
    std::uint64_t seed = 1;
    int top = 8;
    SimulationRules rules;
};

// The defaults named here are not taken from the code: the three for --count are repeated in
// parse(), and the one for --top in Options. Change them together.
const char* const kUsage =
        "usage: sanguo-sim (--a N --b N | --faction F --against G | --sample K) [options]\n"
        "  --a N --b N            roster numbers 1..401 of the two generals (default --count 1000)\n"
        "  --faction F --against G  every pairing of faction F's generals with faction G's, factions 1..8 or\n"
        "                         their names (魏国 蜀国 吴国 群雄 边塞 西晋 山野 汉朝) (default --count 20)\n"
        "  --sample K             K pairings of two different generals drawn from the whole roster (default --count 5)\n"
        "  --count N              engagements per pairing\n"
        "  --seed N               seed of the run (default 1); the same seed gives the same figures\n"
        "  --best P               percent chance a player takes the usable skill worth most points (default 70)\n"
        "  --flee P               a general asks to flee below P percent of his maximum stamina (default 20, 0 never)\n"
        "  --rounds N             an engagement is undecided after N rounds (default 300)\n"
        "  --top K                generals listed at each end of a ranking (default 8)\n"
        "  --help                 this text\n"
        "  --version              the game's version\n";

// Accepts a faction's full name, its first three bytes or its number, and returns 0 when nothing
// fits. In UTF-8 three bytes are one Chinese character, so 魏 finds 魏国. Text that does not start
// with a number becomes 0 in atoi and is refused by the range test.
int factionNumber(std::string_view text) {
    for (int f = 1; f <= kFactionCount; ++f)
        if (text == factionName(f) || text == factionName(f).substr(0, 3)) return f;
    const int n = std::atoi(std::string(text).c_str());
    return n >= 1 && n <= kFactionCount ? n : 0;
}

// Returns -1 to go on, else the exit status.
int parse(int argc, char** argv, Options& o) {
    // Builds the handler shared by both faction options. The target is set to 0 when the text is
    // refused, which is the same value as not given, but the returned message ends the run anyway.
    auto faction = [](int& target, const char* name) {
        return [&target, name](const std::string& value) -> std::string {
            target = factionNumber(value);
            if (target != 0) return {};
            return std::string(name) + " must be a faction 1 to 8 or its name, not \"" + value + "\"";
        };
    };
    kit::CommandLine line("sanguo-sim", kUsage);
    line.option("--a", kit::wholeFromTo(o.a, 1, kRosterSize, "--a"))
        .option("--b", kit::wholeFromTo(o.b, 1, kRosterSize, "--b"))
        .option("--faction", faction(o.faction, "--faction"))
        .option("--against", faction(o.against, "--against"))
        .option("--sample", kit::wholeFromTo(o.sample, 1, 100000000, "--sample"))
        .option("--count", kit::wholeFromTo(o.count, 1, 100000000, "--count"))
        .option("--seed",
                [&o](const std::string& value) -> std::string {
                    if (kit::readWhole(value, o.seed)) return {};
                    return "--seed must be a whole number from 0, not \"" + value + "\"";
                })
        .option("--best", kit::wholeFromTo(o.rules.bestSkillPercent, 0, 100, "--best"))
        .option("--flee", kit::wholeFromTo(o.rules.fleePercent, 0, 100, "--flee"))
        .option("--rounds", kit::wholeFromTo(o.rules.roundLimit, 1, 100000000, "--rounds"))
        .option("--top", kit::wholeFromTo(o.top, 1, kRosterSize, "--top"));
    // A status here means the command line has already settled the run, so the check of the modes
    // below is skipped.
    if (const std::optional<int> status = line.parse(argc, argv)) return *status;
    const bool pair = o.a != 0 || o.b != 0;
    const bool factions = o.faction != 0 || o.against != 0;
    // Counts the modes that were touched, not those that are complete. With --a 101 --sample 5 the
    // count is 2 and the run is refused; with --a 101 alone it is 1, but b is still 0 and the
    // range test refuses it.
    const int modes = (pair ? 1 : 0) + (factions ? 1 : 0) + (o.sample != 0 ? 1 : 0);
    if (modes != 1 || (pair && (o.a < 1 || o.a > kRosterSize || o.b < 1 || o.b > kRosterSize)) ||
        (factions && (o.faction == 0 || o.against == 0))) {
        std::fputs("sanguo-sim: give one of --a N --b N, --faction F --against G or --sample K\n"
                   "(see sanguo-sim --help)\n",
                   stderr);
        return kit::kUsageError;
    }
    // Must come after the mode check, since the default depends on the mode. Pairings are few in
    // the first mode and many in the others, so each gets fewer engagements there.
    if (o.count == 0) o.count = pair ? 1000 : factions ? 20 : 5;
    return -1;
}

// The label describes the pairing as a whole, while a and b name the sides that winsA and winsB
// belong to. Passing them in the wrong order would swap the reported rates without any error.
void printTally(const char* label, const Tally& t, const char* a, const char* b) {
    std::printf("%s: %ld engagements, %ld rounds on average %.2f\n", label, t.engagements, t.rounds,
                t.averageRounds());
    std::printf("  wins      %s %.3f  %s %.3f  neither %.3f\n", a, t.rate(t.winsA), b, t.rate(t.winsB),
                t.rate(t.neither));
    std::printf("  endings   flight %.3f  fall %.3f  capture %.3f  undecided %.3f (%ld)\n", t.rate(t.fled),
                t.rate(t.fell), t.rate(t.captured), t.rate(t.undecided), t.undecided);
    std::printf("  rounds the two sides saw differently: %ld\n", t.disagreements);
}

// One line about a general, as used in the pair heading and the rankings. A line too long for the
// buffer is cut, not overrun. The temporary string made from the faction's name lives until the
// snprintf call is finished, so its c_str() is valid there.
std::string describe(const GameObject& g) {
    char text[160];
    std::snprintf(text, sizeof text, "%3d %s (%s, grade %d, rank %d, force %d, strategy %d, stamina %d, troops %d)",
                  g.number(), g.name().c_str(), std::string(factionName(g.faction())).c_str(), g.grade(), g.rank(),
                  g.force(), g.strategy(), g.maxStamina(), g.maxTroops());
    return text;
}

// Each general's engagements, from his side.
using ByGeneral = std::map<int, Tally>;

// Ranks generals by their own win rate. It reads winsA for every entry, so callers must store each
// tally from that general's side, swapped when he was the second one.
void printRanking(const char* title, const ByGeneral& byGeneral, const std::vector<GameObject>& roster, int top) {
    std::vector<std::pair<double, int>> order;
    for (const auto& [number, t] : byGeneral) order.emplace_back(t.rate(t.winsA), number);
    std::sort(order.begin(), order.end(), [](const auto& x, const auto& y) {
        // Equal rates are ordered by roster number, so that the same figures give the same list.
        return x.first != y.first ? x.first > y.first : x.second < y.second;
    });
    const int n = static_cast<int>(order.size());
    auto line = [&](int k) {
        const Tally& t = byGeneral.at(order[static_cast<size_t>(k)].second);
        // A general's place in the roster vector is his number minus 1; the whole tool relies on
        // the roster being in number order without gaps.
        std::printf("  %.3f of %4ld  %s\n", t.rate(t.winsA), t.engagements,
                    describe(roster[static_cast<size_t>(order[static_cast<size_t>(k)].second - 1)]).c_str());
    };
    std::printf("%s, strongest:\n", title);
    for (int k = 0; k < std::min(top, n); ++k) line(k);
    std::printf("%s, weakest:\n", title);
    // Prints the tail in the same order, so the weakest comes last. With 20 generals and top 8
    // these are places 12 to 19 counted from 0; with 5 generals the start is held at 0 and both
    // lists show all five.
    for (int k = std::max(0, n - top); k < n; ++k) line(k);
}

void runPair(const Options& o, const std::vector<GameObject>& roster, const SkillTables& tables) {
    const GameObject& a = roster[static_cast<size_t>(o.a - 1)];
    const GameObject& b = roster[static_cast<size_t>(o.b - 1)];
    std::printf("A %s\nB %s\n", describe(a).c_str(), describe(b).c_str());
    // The single pairing takes the run's seed as it is. The other modes play many pairings and
    // derive a seed for each.
    const Tally t = playMatchup(a, b, tables, o.rules, o.count, o.seed);
    printTally("A against B", t, a.name().c_str(), b.name().c_str());
}

// Plays every general of the one faction against every one of the other, keeping each result three
// ways: in the total, for the first general, and swapped for the second.
void runFactions(const Options& o, const std::vector<GameObject>& roster, const SkillTables& tables) {
    std::vector<const GameObject*> mine, theirs;
    for (const GameObject& g : roster) {
        if (g.faction() == o.faction) mine.push_back(&g);
        if (g.faction() == o.against) theirs.push_back(&g);
    }
    Tally total;
    ByGeneral byGeneral;
    std::uint64_t pairing = 0;
    for (const GameObject* a : mine) {
        for (const GameObject* b : theirs) {
            // Both lists point into the same roster, so comparing pointers finds a general facing
            // himself when the two factions are the same. In that case each two generals still
            // meet twice, once from either side.
            if (a == b) continue;
            // The number is raised only for pairings that are played, and it decides the seed.
            // Changing the order of the loops or of the roster therefore changes the figures for a
            // given --seed.
            const Tally t = playMatchup(*a, *b, tables, o.rules, o.count, engagementSeed(o.seed, pairing++));
            total.add(t);
            byGeneral[a->number()].add(t);
            byGeneral[b->number()].add(t.swapped());
        }
    }
    const std::string fa(factionName(o.faction)), fb(factionName(o.against));
    std::printf("%s (%zu generals) against %s (%zu generals), %d engagements per pairing\n", fa.c_str(), mine.size(),
                fb.c_str(), theirs.size(), o.count);
    printTally((fa + " against " + fb).c_str(), total, fa.c_str(), fb.c_str());
    ByGeneral first, second;
    // When both factions are the same, every general lands in the first map and the second stays
    // empty, which is why its ranking is left out below.
    for (const auto& [number, t] : byGeneral)
        (roster[static_cast<size_t>(number - 1)].faction() == o.faction ? first : second)[number] = t;
    printRanking(fa.c_str(), first, roster, o.top);
    if (o.faction != o.against) printRanking(fb.c_str(), second, roster, o.top);
}

void runSample(const Options& o, const std::vector<GameObject>& roster, const SkillTables& tables) {
    // The draws of pairings use the largest index for their seed, while engagements use 0 to
    // sample - 1, so the two never share an index.
    SeededRandom draw(static_cast<std::uint32_t>(engagementSeed(o.seed, ~0ull)));
    Tally total;
    ByGeneral byGeneral;
    // One extra row and column let faction numbers from 1 be used directly as indexes; place 0
    // stays empty. The same goes for the ten grades, of which 1 to 9 are printed.
    std::array<std::array<Tally, kFactionCount + 1>, kFactionCount + 1> byFaction{};
    std::array<Tally, 10> byGrade{};
    for (int k = 0; k < o.sample; ++k) {
        const int a = draw.between(1, kRosterSize);
        int b = draw.between(1, kRosterSize - 1);
        // Skips over a without drawing again, leaving every other general equally likely. If a is
        // 5, a draw of 4 stays 4, and draws of 5 and 6 become 6 and 7.
        if (b >= a) ++b;
        const GameObject& ga = roster[static_cast<size_t>(a - 1)];
        const GameObject& gb = roster[static_cast<size_t>(b - 1)];
        const Tally t = playMatchup(ga, gb, tables, o.rules, o.count, engagementSeed(o.seed, static_cast<std::uint64_t>(k)));
        total.add(t);
        byGeneral[a].add(t);
        byGeneral[b].add(t.swapped());
        byFaction[static_cast<size_t>(ga.faction())][static_cast<size_t>(gb.faction())].add(t);
        // Fills the mirrored cell from the other side. Two generals of one faction add to the same
        // cell twice, so a pairing of 5 engagements counts as 10 there.
        byFaction[static_cast<size_t>(gb.faction())][static_cast<size_t>(ga.faction())].add(t.swapped());
        byGrade[static_cast<size_t>(ga.grade())].add(t);
        byGrade[static_cast<size_t>(gb.grade())].add(t.swapped());
    }
    std::printf("%d pairings drawn from the whole roster, %d engagements each\n", o.sample, o.count);
    printTally("first drawn against second drawn", total, "first", "second");

    std::printf("win rate by grade (engagements):\n");
    for (int g = 1; g <= 9; ++g) {
        const Tally& t = byGrade[static_cast<size_t>(g)];
        std::printf("  grade %d  %.3f (%ld)\n", g, t.rate(t.winsA), t.engagements);
    }
    std::printf("win rate of the row's faction against the column's (engagements under 50 shown as -):\n       ");
    for (int f = 1; f <= kFactionCount; ++f) std::printf("  %s", std::string(factionName(f)).c_str());
    std::printf("  all\n");
    for (int f = 1; f <= kFactionCount; ++f) {
        std::printf("  %s", std::string(factionName(f)).c_str());
        Tally all;
        for (int g = 1; g <= kFactionCount; ++g) {
            const Tally& t = byFaction[static_cast<size_t>(f)][static_cast<size_t>(g)];
            // Cells too small to be shown still count in the row's last column, so that figure may
            // not follow from the printed ones.
            all.add(t);
            if (t.engagements < 50) std::printf("      -");
            else std::printf("  %.3f", t.rate(t.winsA));
        }
        std::printf("  %.3f\n", all.rate(all.winsA));
    }
    printRanking("whole roster", byGeneral, roster, o.top);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (const int status = parse(argc, argv, o); status >= 0) return status;
    const std::vector<GameObject> roster = buildGeneralRoster();
    const std::vector<GameObject> ordinary = buildSkillTable();
    const std::vector<GameObject> special = buildSpecialSkillTable();
    const SkillTables tables{ordinary, special};
    // The rules are printed with the results so that a run can be repeated. The cast fits the seed
    // to %llu, whatever type uint64_t is on the platform.
    std::printf("seed %llu, best skill %d%%, flight below %d%% stamina, round limit %d\n",
                static_cast<unsigned long long>(o.seed), o.rules.bestSkillPercent, o.rules.fleePercent,
                o.rules.roundLimit);
    // One field is enough to tell the mode, because parse() lets through exactly one complete
    // mode.
    if (o.a != 0) runPair(o, roster, tables);
    else if (o.faction != 0) runFactions(o, roster, tables);
    else runSample(o, roster, tables);
    return 0;
}
