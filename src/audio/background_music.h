#pragma once
// The background music of the main window: one piece at a time on the media
// player, the pause switch of the menu item "停止(&P)" (its tick), the volume
// steps of the menu (the player's music level, kept from piece to piece), the
// silence of "全部静音", and the looping kept by the game clock.

#include <string>

#include "ports/music_player.h"

namespace sanguo {

inline constexpr int kMusicStartVolume = 30;
inline constexpr int kMusicVolumeStep = 5;

class BackgroundMusic {
public:
    explicit BackgroundMusic(MusicPlayer& player) : player_(player) {}

    // The player's level kept from an earlier run: later pieces play at it,
    // and the title too.
    void restoreLevel(int level);
    // Start-up: opens "title" and plays it at full volume (100), or at the
    // player's restored level.
    void startTitle();
    // The usual change of music: closes the open piece, opens the named one
    // and, unless paused, plays it from the start at the player's level (30
    // until the player changes it).
    void startMusic(const std::string& name);
    // "停止(&P)": inverts the tick; ticked pauses a playing piece, unticked
    // plays a stopped or paused one from where it is.
    void togglePause();
    // "增加音量(&U)" / "减小音量(&D)": the piece by 5 on both sides, nothing
    // while paused or nothing is open, nor beyond 0..100. The new volume is the
    // player's level from then on. True when the volume changed.
    bool volumeUp();
    bool volumeDown();
    // Silences the music, or gives it back its volume.
    void setMuted(bool muted);
    // Closes the piece (a copy that hosts a battlefield hears no music).
    void close();
    // Every tick of the game clock: a piece that has stopped plays again from
    // its beginning unless the switch is ticked; a paused piece stays paused.
    void keepLooping();

    // The tick of "停止(&P)": true means the music is paused.
    bool paused() const { return paused_; }
    // The player's level: the volume of every piece after the title.
    int level() const { return level_; }
    // The open piece's volume when it is heard (the title's may differ from the level).
    int volume() const { return volume_; }

private:
    bool changeVolume(int step);
    // The piece's volume on both sides, or silence.
    void applyVolume();

    MusicPlayer& player_;
    bool paused_ = false;
    bool muted_ = false;
    bool levelRestored_ = false;
    int level_ = kMusicStartVolume;
    int volume_ = 100;  // the open piece's, when it is heard
};

}  // namespace sanguo
