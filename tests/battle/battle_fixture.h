#pragma once
// A Random that hands out a fixed sequence, and small generals and skills for battle tests.

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <utility>
#include <vector>

#include "battle/battle_state.h"
#include "ports/random.h"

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

// A skill of a category and series, countered by `counter`.
inline GameObject skill(const char* name, int category, int series, int counter = 0, int travel = 0) {
    GameObject s;
    s.setTravelSteps(travel);
    s.setName(name);
    s.setCategory(category);
    s.setSeries(series);
    s.setCounterSeries(counter);
    s.setTableKind(1);
    return s;
}

inline GameObject general(const char* name, int number, int stamina = 80, int troops = 5000) {
    GameObject g;
    g.setName(name);
    g.setNumber(number);
    g.setVoice(3);
    g.setMaxStamina(stamina);
    g.setStamina(stamina);
    g.setMaxTroops(troops / 100);
    g.setTroops(troops);
    g.setForce(70);
    g.setStrategy(80);
    g.setLoyalty(60);
    g.setPrestige(60);
    g.setSpeed(70);
    g.setFaction(1);
    g.setRank(5);
    return g;
}

}  // namespace sanguo::testing
