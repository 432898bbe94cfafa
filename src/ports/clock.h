#pragma once
// The Clock port: the player's game clock, which paces the battle's rounds and
// keeps the background music looping. The core only sets its period; the
// ticks come back as events, so tests advance time by hand.

namespace sanguo {

// 游戏时钟: calls GameClient::onTick every period.
class Clock {
public:
    virtual ~Clock() = default;
    // The period in milliseconds; 0 stops the clock.
    virtual void setPeriod(int milliseconds) = 0;
};

}  // namespace sanguo
