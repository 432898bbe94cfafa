#include "audio/background_music.h"

namespace sanguo {

void BackgroundMusic::startTitle() {
    if (player_.open("title")) player_.play();
}

void BackgroundMusic::startMusic(const std::string& name) {
    if (player_.state() != MusicState::none) player_.close();
    if (!player_.open(name)) return;
    // A piece opened while paused starts at 30 too when the switch is turned off.
    if (player_.leftVolume() == 100 && player_.rightVolume() == 100) {
        player_.setLeftVolume(kMusicStartVolume);
        player_.setRightVolume(kMusicStartVolume);
    }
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

void BackgroundMusic::changeVolume(int step) {
    if (paused_) return;
    const int left = player_.leftVolume();
    const int right = player_.rightVolume();
    player_.setLeftVolume(left + step);
    player_.setRightVolume(right + step);
}

void BackgroundMusic::volumeUp() {
    changeVolume(kMusicVolumeStep);
}

void BackgroundMusic::volumeDown() {
    changeVolume(-kMusicVolumeStep);
}

void BackgroundMusic::close() {
    player_.close();
}

void BackgroundMusic::keepLooping() {
    if (!paused_ && player_.state() == MusicState::stopped) player_.playFrom(0);
}

}  // namespace sanguo
