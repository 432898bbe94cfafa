#include "audio/background_music.h"

namespace sanguo {

void BackgroundMusic::restoreLevel(int level) {
    if (level < 0 || level > 100) return;
    level_ = level;
    levelRestored_ = true;
}

void BackgroundMusic::startTitle() {
    if (!player_.open("title")) return;
    volume_ = levelRestored_ ? level_ : 100;
    applyVolume();
    player_.play();
}

void BackgroundMusic::startMusic(const std::string& name) {
    if (player_.state() != MusicState::none) player_.close();
    if (!player_.open(name)) return;
    volume_ = level_;
    applyVolume();
    if (paused_) return;  // stays open and silent until the switch is turned off
    player_.play();
}

void BackgroundMusic::togglePause() {
    paused_ = !paused_;
    // The music follows the tick: a piece that happens to be stopped between
    // two rounds of its loop is not started by ticking the switch.
    const MusicState state = player_.state();
    if (paused_ && state == MusicState::playing) {
        player_.pause();
    } else if (!paused_ && (state == MusicState::stopped || state == MusicState::paused)) {
        player_.play();
    }
}

bool BackgroundMusic::changeVolume(int step) {
    if (paused_ || player_.state() == MusicState::none) return false;
    const int volume = volume_ + step;
    if (volume < 0 || volume > 100) return false;
    volume_ = level_ = volume;
    applyVolume();
    return true;
}

bool BackgroundMusic::volumeUp() { return changeVolume(kMusicVolumeStep); }

bool BackgroundMusic::volumeDown() { return changeVolume(-kMusicVolumeStep); }

void BackgroundMusic::setMuted(bool muted) {
    muted_ = muted;
    if (player_.state() != MusicState::none) applyVolume();
}

void BackgroundMusic::applyVolume() {
    const int heard = muted_ ? 0 : volume_;
    player_.setLeftVolume(heard);
    player_.setRightVolume(heard);
}

void BackgroundMusic::close() {
    player_.close();
}

void BackgroundMusic::keepLooping() {
    if (!paused_ && player_.state() == MusicState::stopped) player_.playFrom(0);
}

}  // namespace sanguo
