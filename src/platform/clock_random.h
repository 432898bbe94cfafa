#pragma once
// The server's random numbers: a Mersenne twister re-seeded from the clock
// wherever the game re-seeds.

#include <cstdint>
#include <random>

#include "ports/random.h"

namespace sanguo {

class ClockRandom final : public Random {
public:
    ClockRandom();
    int between(int a, int b) override;
    void reseed() override;

private:
    std::mt19937 engine_;
    std::uint64_t reseeds_ = 0;  // two re-seeds within one clock tick still differ
};

}  // namespace sanguo
