#pragma once
// Small generals and skills for battle tests, and the Random that hands out a fixed sequence.

#include <gtest/gtest.h>

#include <vector>

#include "../fakes/random_ports.h"
#include "battle/battle_state.h"

namespace sanguo::testing {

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
