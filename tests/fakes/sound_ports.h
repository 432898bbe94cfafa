#pragma once
// Fakes of the sound ports: a sound component that records what it is asked, and a media player
// that behaves as the game expects of one, without sound.

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "battle/playback.h"
#include "ports/music_player.h"
#include "ports/sound.h"

namespace sanguo::testing {

// Remembers the one-shot sounds by name, what was loaded into which buffer, the buffers alive,
// the pan last set on each, every play and pan change in order, and the level.
class RecordingSound : public Sound {
public:
    struct Loaded {
        std::string name;
        int copies = 0;
    };
    std::vector<std::string> played;  // playSound, by name
    std::map<SoundBuffer, Loaded> loaded;
    std::set<SoundBuffer> live;
    std::map<SoundBuffer, int> pans;
    std::vector<std::tuple<SoundAction, SoundBuffer, int>> ops;
    SoundBuffer last = 0;  // the last buffer created
    int volume = 100;      // the level last set
    std::string silence;   // what silenceReason tells

    void playSound(const std::string& name) override { played.push_back(name); }
    SoundBuffer createBuffer() override {
        live.insert(++last);
        return last;
    }
    void loadBuffer(SoundBuffer b, const std::string& name, int copies) override { loaded[b] = {name, copies}; }
    void play(SoundBuffer b, int pan) override {
        ops.emplace_back(SoundAction::play, b, pan);
        pans[b] = pan;
    }
    void setPan(SoundBuffer b, int pan) override {
        ops.emplace_back(SoundAction::setPan, b, pan);
        pans[b] = pan;
    }
    int pan(SoundBuffer b) const override {
        auto it = pans.find(b);
        return it == pans.end() ? 0 : it->second;
    }
    void destroyBuffer(SoundBuffer b) override { live.erase(b); }
    void setVolume(int percent) override { volume = percent; }
    std::string silenceReason() const override { return silence; }

    // The plays alone: buffer and pan.
    std::vector<std::pair<SoundBuffer, int>> plays() const {
        std::vector<std::pair<SoundBuffer, int>> out;
        for (const auto& [action, b, pan] : ops)
            if (action == SoundAction::play) out.emplace_back(b, pan);
        return out;
    }
    // Every play and pan change as "play NAME PAN" or "pan NAME PAN", NAME the sound loaded into
    // the buffer.
    std::vector<std::string> bufferOps() const {
        std::vector<std::string> out;
        for (const auto& [action, b, pan] : ops) {
            auto it = loaded.find(b);
            out.push_back(std::string(action == SoundAction::play ? "play " : "pan ") +
                          (it == loaded.end() ? std::string() : it->second.name) + " " + std::to_string(pan));
        }
        return out;
    }
};

// Opens any track but "missing"; counts the starts of a track (a resumed pause is no start).
class FakeMusic : public MusicPlayer {
public:
    std::string track;
    MusicState current = MusicState::none;
    int left = 0, right = 0;
    int position = 0;  // where the last playFrom started
    int starts = 0;

    bool open(const std::string& name) override {
        if (name == "missing") return false;
        track = name;
        current = MusicState::stopped;
        left = right = 100;
        position = 0;
        return true;
    }
    void close() override {
        track.clear();
        current = MusicState::none;
    }
    MusicState state() const override { return current; }
    void play() override {
        if (current == MusicState::none) return;
        if (current != MusicState::paused) ++starts;
        current = MusicState::playing;
    }
    void playFrom(int ms) override {
        if (current == MusicState::none) return;
        position = ms;
        ++starts;
        current = MusicState::playing;
    }
    void pause() override {
        if (current == MusicState::playing) current = MusicState::paused;
    }
    void resume() override {
        if (current == MusicState::paused) current = MusicState::playing;
    }
    int leftVolume() const override { return left; }
    int rightVolume() const override { return right; }
    void setLeftVolume(int v) override {
        if (v >= 0 && v <= 100) left = v;
    }
    void setRightVolume(int v) override {
        if (v >= 0 && v <= 100) right = v;
    }
    void end() { current = MusicState::stopped; }  // the track played to its end
};

}  // namespace sanguo::testing
