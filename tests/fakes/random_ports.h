#pragma once
// Fakes of the Random port: numbers given by the test instead of drawn.

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <utility>
#include <vector>

#include "ports/random.h"
#include "ports/seeded_random.h"

namespace sanguo::testing {

// Hands out the scripted numbers in order; a draw outside its range or past the end fails the test.
class FixedRandom : public Random {
public:
    FixedRandom() = default;
    FixedRandom(std::initializer_list<int> values) : script(values) {}
    int between(int a, int b) override {
        ++draws;
        ranges.emplace_back(a, b);
        if (script.empty()) {
            ADD_FAILURE() << "unscripted draw between " << a << " and " << b;
            return a;
        }
        const int v = script.front();
        script.pop_front();
        EXPECT_TRUE(v >= a && v <= b) << v << " outside " << a << ".." << b;
        return v;
    }
    void reseed() override { ++reseeds; }
    std::deque<int> script;
    std::vector<std::pair<int, int>> ranges;  // the range of every draw, in order
    int draws = 0;
    int reseeds = 0;
};

// Hands out the scripted numbers first (a draw outside its range fails the test), then a fixed
// pseudo-random sequence.
class ScriptedRandom : public Random {
public:
    int between(int a, int b) override {
        ++calls;
        if (!script.empty()) {
            int v = script.front();
            script.pop_front();
            EXPECT_TRUE(v >= a && v <= b) << v << " outside " << a << ".." << b;
            return v;
        }
        return fallback.between(a, b);
    }
    void reseed() override { ++reseeds; }
    std::deque<int> script;
    int calls = 0;
    int reseeds = 0;
    SeededRandom fallback{12345};
};

// Hands out the queued numbers first, each held inside its range; with the queue empty the lowest
// number of every range, or with `cycle` the numbers of the range in turn (a, a + 1, ...), so a
// draw repeated until it fits always ends.
class LowestRandom : public Random {
public:
    std::deque<int> next;
    bool cycle = false;
    int between(int a, int b) override {
        if (next.empty()) return cycle ? a + static_cast<int>(walked++ % (static_cast<long long>(b) - a + 1)) : a;
        int v = next.front();
        next.pop_front();
        return v < a ? a : v > b ? b : v;
    }
    void reseed() override {}

private:
    long long walked = 0;
};

}  // namespace sanguo::testing
