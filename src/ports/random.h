#pragma once
// The game's random numbers. Server draws and the battle take them from here;
// the programs seed from the clock, tests give fixed sequences so a battle replays.

namespace sanguo {

class Random {
public:
    virtual ~Random() = default;
    // A uniform integer from a to b, both included.
    virtual int between(int a, int b) = 0;
    // Re-seeds from the clock at the points where the game does.
    virtual void reseed() = 0;
};

}  // namespace sanguo
