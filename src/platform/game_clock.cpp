#include "platform/game_clock.h"

namespace sanguo {

GameClock::GameClock(std::function<void()> onTick, QObject* parent)
    : QObject(parent), onTick_(std::move(onTick)) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { onTick_(); });
}

void GameClock::setPeriod(int milliseconds) {
    if (milliseconds <= 0) {
        timer_.stop();
    } else {
        timer_.start(milliseconds);
    }
}

}  // namespace sanguo
