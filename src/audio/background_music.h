#pragma once
// The background music of the main window: one piece at a time on the media
// player, the pause switch of the menu item "停止(&P)" (its tick), the volume
// steps of the menu, and the looping kept by the game clock.

#include <string>

#include "ports/music_player.h"

namespace sanguo {

inline constexpr int kMusicStartVolume = 30;
inline constexpr int kMusicVolumeStep = 5;

class BackgroundMusic {
public:
    explicit BackgroundMusic(MusicPlayer& player) : player_(player) {}

    // Start-up: opens "title" and plays it at the volume it opens with (100).
    void startTitle();
    // The usual change of music: closes the open piece, opens the named one
    // and, unless paused, plays it from the start, at 30 when it opened at 100.
    void startMusic(const std::string& name);
    // "停止(&P)": inverts the tick; ticked pauses a playing piece, unticked
    // plays a stopped or paused one from where it is.
    void togglePause();
    // "增加音量(&U)" / "减小音量(&D)": both sides by 5, nothing while paused; a
    // side that would leave 0..100 keeps its volume.
    void volumeUp();
    void volumeDown();
    // Closes the piece (a copy that hosts a battlefield hears no music).
    void close();
    // Every tick of the game clock: a piece that has stopped plays again from
    // its beginning unless the switch is ticked; a paused piece stays paused.
    void keepLooping();

    // The tick of "停止(&P)": true means the music is paused.
    bool paused() const { return paused_; }

private:
    void changeVolume(int step);

    MusicPlayer& player_;
    bool paused_ = false;
};

}  // namespace sanguo
