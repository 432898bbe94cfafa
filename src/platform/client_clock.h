#pragma once
// 游戏时钟 of the player's program: the Clock port over the game clock's QTimer.

#include <functional>

#include "platform/game_clock.h"
#include "ports/clock.h"

namespace sanguo {

class ClientClock final : public Clock {
public:
    explicit ClientClock(std::function<void()> onTick) : clock_(std::move(onTick)) {}
    void setPeriod(int milliseconds) override { clock_.setPeriod(milliseconds); }
    int period() const { return clock_.period(); }

private:
    GameClock clock_;
};

}  // namespace sanguo
