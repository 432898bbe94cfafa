// How long start-up takes to build the game tables, averaged over many builds.

#include <chrono>
#include <cstdio>
#include <vector>

#include "data/roster.h"
#include "data/skill_tables.h"

namespace {

template <typename Build>
void measure(const char* what, Build build, int runs) {
    using Clock = std::chrono::steady_clock;
    std::size_t sink = build().size();  // one warm-up build
    const auto start = Clock::now();
    for (int i = 0; i < runs; ++i) sink += build().size();
    const auto elapsed = std::chrono::duration<double, std::micro>(Clock::now() - start);
    std::printf("%-34s %9.2f us per build (%d builds, %zu entries)\n", what,
                elapsed.count() / runs, runs, sink / static_cast<std::size_t>(runs + 1));
}

}  // namespace

int main() {
    constexpr int runs = 5000;
    measure("skillTable (36)", sanguo::buildSkillTable, runs);
    measure("specialSkillTable (66)", sanguo::buildSpecialSkillTable, runs);
    measure("both skill tables", [] {
        auto skills = sanguo::buildSkillTable();
        auto specials = sanguo::buildSpecialSkillTable();
        return std::vector<int>(skills.size() + specials.size());
    }, runs);
    measure("generalRoster (401)", sanguo::buildGeneralRoster, runs / 10);
    measure("all three tables", [] {
        auto roster = sanguo::buildGeneralRoster();
        auto skills = sanguo::buildSkillTable();
        auto specials = sanguo::buildSpecialSkillTable();
        return std::vector<int>(roster.size() + skills.size() + specials.size());
    }, runs / 10);
    return 0;
}
