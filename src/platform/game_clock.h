#pragma once
// 游戏时钟 over a QTimer: a period in milliseconds (0 = idle) and a tick.

#include <QObject>
#include <QTimer>

#include <functional>

namespace sanguo {

class GameClock final : public QObject {
    Q_OBJECT
public:
    explicit GameClock(std::function<void()> onTick, QObject* parent = nullptr);
    // Sets the period; 0 stops the clock.
    void setPeriod(int milliseconds);
    int period() const { return timer_.isActive() ? timer_.interval() : 0; }

private:
    QTimer timer_;
    std::function<void()> onTick_;
};

}  // namespace sanguo
