#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "ports/seeded_random.h"

using sanguo::SeededRandom;

// A seeded battle replays on every build: these numbers are the game's own arithmetic over the
// 32-bit Mersenne twister, which the language fixes, so they never change.
TEST(SeededRandom, TheSameSeedGivesTheSameNumbersEverywhere) {
    SeededRandom r(20261213);
    std::vector<int> got;
    for (int i = 0; i < 8; ++i) got.push_back(r.between(1, 100));
    EXPECT_EQ(got, (std::vector<int>{15, 69, 96, 9, 23, 73, 47, 96}));
    SeededRandom again(20261213);
    EXPECT_EQ(again.between(1, 100), 15);
}

TEST(SeededRandom, EveryNumberOfTheRangeComesAndNoneBeyond) {
    SeededRandom r(1);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = r.between(-3, 3);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 7u);
    EXPECT_EQ(r.between(5, 5), 5);
    int swapped = r.between(9, 7);
    EXPECT_TRUE(swapped >= 7 && swapped <= 9);
    SeededRandom wide(7);
    EXPECT_EQ(wide.between(INT_MIN, INT_MAX), INT_MIN + 327741615);  // the twister's first word for seed 7
}
