#pragma once
// The round's playback on the real timer: the schedule's sound operations carried
// out through the Sound port, one step every 80 ms on a precise Qt timer, steps 0
// to 80. Every step is timed from the start of the playback, not from the tick
// before it, so a late tick does not delay the steps after it.

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

#include "audio/sound_tables.h"
#include "battle/playback.h"

namespace sanguo {

inline constexpr std::chrono::milliseconds kPlaybackStepPeriod{80};

// How long to wait for step `step` (due at step x period from the start) when `elapsed`
// has passed since step 0: rounded up to whole milliseconds so no step runs early, 0
// when the step is already due.
std::chrono::milliseconds delayBeforeStep(int step, std::chrono::nanoseconds elapsed,
                                          std::chrono::milliseconds period);

class PlaybackPlayer {
public:
    // `period` is the step's length; only tests shorten it.
    PlaybackPlayer(const SoundTables& tables, Sound& sound,
                   std::chrono::milliseconds period = kPlaybackStepPeriod);
    PlaybackPlayer(const PlaybackPlayer&) = delete;
    PlaybackPlayer& operator=(const PlaybackPlayer&) = delete;

    // Plays step 0 of the schedule at once and the others on the timer; after each
    // step's operations, onStep(step) (the flow runs its end-of-round check at
    // step 80). A playback still running is abandoned.
    void start(std::vector<SoundOp> schedule, std::function<void(int step)> onStep = {});
    // Stops before the next step.
    void stop();
    bool playing() const { return timer_.isActive(); }
    // The last step carried out, -1 before the first.
    int lastStep() const { return step_; }

private:
    void runStep(int step);

    const SoundTables& tables_;
    Sound& sound_;
    std::chrono::milliseconds period_;
    QTimer timer_;
    QElapsedTimer clock_;
    std::vector<SoundOp> schedule_;
    std::size_t next_ = 0;
    int step_ = -1;
    std::function<void(int)> onStep_;
};

}  // namespace sanguo
