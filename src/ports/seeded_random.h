#pragma once
// The game's random numbers from a seed: the same seed gives the same numbers on every build,
// since both the generator (the 32-bit Mersenne twister) and the mapping of its output onto
// random(a, b) are fixed here, not left to the standard library's distributions.

#include <cstdint>
#include <random>

#include "ports/random.h"

namespace sanguo {

class SeededRandom : public Random {
public:
    explicit SeededRandom(std::uint32_t seed = 5489u) : engine_(seed) {}
    int between(int a, int b) override;
    // A replay keeps its sequence: only the clock's generator re-seeds.
    void reseed() override {}
    void seed(std::uint32_t value) { engine_.seed(value); }

private:
    std::mt19937 engine_;
};

}  // namespace sanguo
