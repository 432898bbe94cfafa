#pragma once
// The player's music volume setting: every volume the game sets on the music
// is scaled by a percentage before it reaches the media player, so a player
// who wants the music quieter (or off) behind the screen reader keeps it so
// from one run to the next. The game goes on reading its own volumes.

#include "ports/music_player.h"

namespace sanguo {

class ScaledMusic final : public MusicPlayer {
public:
    ScaledMusic(MusicPlayer& player, int percent) : player_(player), percent_(clamp(percent)) {}

    bool open(const std::string& name) override {
        const bool opened = player_.open(name);
        left_ = right_ = 100;  // a fresh track plays at 100 on both sides
        apply();
        return opened;
    }
    void close() override { player_.close(); }
    MusicState state() const override { return player_.state(); }
    void play() override { player_.play(); }
    void playFrom(int positionMs) override { player_.playFrom(positionMs); }
    void pause() override { player_.pause(); }
    void resume() override { player_.resume(); }
    int leftVolume() const override { return left_; }
    int rightVolume() const override { return right_; }
    void setLeftVolume(int volume) override {
        if (volume < 0 || volume > 100) return;
        left_ = volume;
        apply();
    }
    void setRightVolume(int volume) override {
        if (volume < 0 || volume > 100) return;
        right_ = volume;
        apply();
    }
    int percent() const { return percent_; }

private:
    static int clamp(int p) { return p < 0 ? 0 : p > 100 ? 100 : p; }
    void apply() {
        player_.setLeftVolume(left_ * percent_ / 100);
        player_.setRightVolume(right_ * percent_ / 100);
    }

    MusicPlayer& player_;
    int percent_;
    int left_ = 100;
    int right_ = 100;
};

}  // namespace sanguo
