/*
 * Carries out a schedule of sound operations step by step. start resets the cursor and the clock
 * and runs step 0; each step then arms a single-shot timer for the next, up to kPlaybackLastStep.
 * The schedule must be ordered by step, because one cursor walks it forward and stops at the first
 * later entry.
 */
#include "platform/playback_player.h"

namespace sanguo {

std::chrono::milliseconds delayBeforeStep(int step, std::chrono::nanoseconds elapsed,
                                          std::chrono::milliseconds period) {
    // With an 80 ms period step 3 is due at 240 ms; at 170.4 ms elapsed, 69.6 ms are left, rounded
    // up to 70.
    const std::chrono::nanoseconds left = period * step - elapsed;
    if (left <= std::chrono::nanoseconds::zero()) return std::chrono::milliseconds::zero();
    return std::chrono::ceil<std::chrono::milliseconds>(left);
}

PlaybackPlayer::PlaybackPlayer(const SoundTables& tables, Sound& sound, std::chrono::milliseconds period)
    : tables_(tables), sound_(sound), period_(period) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { runStep(step_ + 1); });
}

void PlaybackPlayer::start(std::vector<SoundOp> schedule, std::function<void(int)> onStep) {
    timer_.stop();
    schedule_ = std::move(schedule);
    onStep_ = std::move(onStep);
    next_ = 0;
    step_ = -1;
    clock_.start();
    runStep(0);
}

void PlaybackPlayer::stop() { timer_.stop(); }

void PlaybackPlayer::runStep(int step) {
    step_ = step;
    while (next_ < schedule_.size() && schedule_[next_].step <= step) perform(schedule_[next_++], tables_, sound_);
    // Armed before the callback, so that a stop or start made inside onStep takes effect on this
    // timer.
    if (step < kPlaybackLastStep)
        timer_.start(delayBeforeStep(step + 1, std::chrono::nanoseconds(clock_.nsecsElapsed()), period_));
    // A copy: the callback may start the next playback, which replaces onStep_.
    if (auto onStep = onStep_) onStep(step);
}

}  // namespace sanguo
