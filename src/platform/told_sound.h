#pragma once
// Sound and music that also say what they play: every sound played by name is
// told as "♪ name" and every change of music as "♫ name", for players and
// scripts that read the terminal (the round playback's buffer operations are
// told by the game itself, step by step). The sound goes on to the real component.

#include <functional>
#include <string>

#include "ports/music_player.h"
#include "ports/sound.h"

namespace sanguo {

class ToldSound final : public Sound, public MusicPlayer {
public:
    // tell gets each line; an empty function tells nothing.
    ToldSound(Sound& sound, MusicPlayer& music, std::function<void(const std::string&)> tell)
        : sound_(sound), music_(music), tell_(std::move(tell)) {}

    void playSound(const std::string& name) override;
    SoundBuffer createBuffer() override { return sound_.createBuffer(); }
    void loadBuffer(SoundBuffer buffer, const std::string& name, int copies) override {
        sound_.loadBuffer(buffer, name, copies);
    }
    void play(SoundBuffer buffer, int pan) override;
    void setPan(SoundBuffer buffer, int pan) override { sound_.setPan(buffer, pan); }
    int pan(SoundBuffer buffer) const override { return sound_.pan(buffer); }
    void destroyBuffer(SoundBuffer buffer) override { sound_.destroyBuffer(buffer); }
    void setVolume(int percent) override { sound_.setVolume(percent); }
    std::string silenceReason() const override { return sound_.silenceReason(); }

    bool open(const std::string& name) override;
    void close() override { music_.close(); }
    MusicState state() const override { return music_.state(); }
    void play() override { music_.play(); }
    void playFrom(int positionMs) override { music_.playFrom(positionMs); }
    void pause() override { music_.pause(); }
    void resume() override { music_.resume(); }
    int leftVolume() const override { return music_.leftVolume(); }
    int rightVolume() const override { return music_.rightVolume(); }
    void setLeftVolume(int volume) override { music_.setLeftVolume(volume); }
    void setRightVolume(int volume) override { music_.setRightVolume(volume); }

private:
    void tell(const std::string& line) {
        if (tell_) tell_(line);
    }

    Sound& sound_;
    MusicPlayer& music_;
    std::function<void(const std::string&)> tell_;
};

}  // namespace sanguo
