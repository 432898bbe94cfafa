#pragma once
// The Sound port: what the game needs of the sound component (panned sound
// buffers, the plain one-shot playback). The battle is heard through it: each
// side's sounds come from its own side of the stereo field. src/platform
// implements it over SDL2_mixer; tests use fakes. Sounds are named, never
// given as paths: a sound name is a WAV file in the sounds folder.

#include <string>

namespace sanguo {

// A sound buffer of the component; 0 is no buffer.
using SoundBuffer = int;

// Stereo position in the game's units: -10000 full left (the player's own
// side), 0 centre, 10000 full right (the opponent's side). The value is the
// attenuation of the opposite channel in hundredths of a decibel.
inline constexpr int kPanLeft = -10000;
inline constexpr int kPanCentre = 0;
inline constexpr int kPanRight = 10000;

class Sound {
public:
    virtual ~Sound() = default;

    // Plays the named sound once, asynchronously; a missing file plays nothing.
    virtual void playSound(const std::string& name) = 0;

    // A new, silent buffer.
    virtual SoundBuffer createBuffer() = 0;
    // Loads the named PCM WAV sound into the buffer with that many copies (1 or
    // more). A file that is missing, unreadable or not PCM leaves it silent.
    virtual void loadBuffer(SoundBuffer buffer, const std::string& name, int copies) = 0;
    // Plays the buffer at a pan. With one copy a play while it sounds is
    // ignored; with several the copies take turns (see chooseCopy).
    virtual void play(SoundBuffer buffer, int pan) = 0;
    // Moves the buffer (and its copies that are sounding) to a pan.
    virtual void setPan(SoundBuffer buffer, int pan) = 0;
    // The pan last set on the buffer (0 for a new one).
    virtual int pan(SoundBuffer buffer) const = 0;
    virtual void destroyBuffer(SoundBuffer buffer) = 0;

    // The player's level of every sound, 0 (silent) ..100 (as made); 100 until set.
    virtual void setVolume(int percent) = 0;
    // Why nothing can be heard (no sound device, no sound files), naming where
    // the component looked; empty when the game can be heard.
    virtual std::string silenceReason() const = 0;
};

}  // namespace sanguo
