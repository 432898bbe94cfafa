#pragma once
// The MusicPlayer port: what the game needs of the media player that plays
// the background music, with a volume for each side. src/platform implements
// it over SDL2_mixer; tests use fakes. Music is named, never given as a path:
// a music name is an MP3 file in the music folder.

#include <string>

namespace sanguo {

// What the media player reports.
enum class MusicState { none, stopped, playing, paused };

class MusicPlayer {
public:
    virtual ~MusicPlayer() = default;

    // Opens the named piece (closing nothing itself); false when it cannot be
    // opened, which leaves nothing open. A freshly opened track has volume 100 on both sides.
    virtual bool open(const std::string& name) = 0;
    virtual void close() = 0;
    virtual MusicState state() const = 0;
    // Plays from the current position: resumes a paused track, starts a stopped one.
    virtual void play() = 0;
    // Plays from a position in milliseconds.
    virtual void playFrom(int positionMs) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Volumes 0..100; a value outside that range is ignored for that side.
    virtual int leftVolume() const = 0;
    virtual int rightVolume() const = 0;
    virtual void setLeftVolume(int volume) = 0;
    virtual void setRightVolume(int volume) = 0;
};

}  // namespace sanguo
