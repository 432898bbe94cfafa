#pragma once
// The programs' random numbers: the game's seeded generator, re-seeded from the clock wherever
// the game re-seeds.

#include <cstdint>

#include "ports/seeded_random.h"

namespace sanguo {

class ClockRandom final : public SeededRandom {
public:
    ClockRandom() { reseed(); }
    void reseed() override;

private:
    std::uint64_t reseeds_ = 0;  // two re-seeds within one clock tick still differ
};

}  // namespace sanguo
