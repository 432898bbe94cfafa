#include "audio/sound_names.h"

#include <algorithm>
#include <array>
#include <map>

#include "audio/sound_tables.h"

namespace sanguo {

namespace {

constexpr std::array<std::string_view, 31> kFixedSounds = {
    "ok", "check", "list", "ban", "busy", "no", "message", "notice",
    "linkok", "continue", "findok", "offline", "heartbeat",
    "inbusy", "hidden", "norm", "challenge", "cure", "recruit", "broken",
    "arrangeskills", "turnbegin", "escpre",
    "win", "win1", "win2", "escok", "lose", "surrender", "death", "gong",
};

constexpr std::array<std::string_view, 13> kSpokenKinds = {
    "hey", "shout", "hurt", "impatient", "groan", "laugh", "surprise", "breath", "grunt",
    // the taunts not already above
    "giggle", "whistle", "angry", "fire",
};

// Records what the start-up loading puts into the tables, without a device.
class NameRecorder : public Sound {
public:
    std::map<SoundBuffer, std::string> names;
    void playSound(const std::string&) override {}
    SoundBuffer createBuffer() override { return ++last_; }
    void loadBuffer(SoundBuffer buffer, const std::string& name, int) override { names[buffer] = name; }
    void play(SoundBuffer, int) override {}
    void setPan(SoundBuffer, int) override {}
    int pan(SoundBuffer) const override { return 0; }
    void destroyBuffer(SoundBuffer) override {}
    void setVolume(int) override {}
    std::string silenceReason() const override { return {}; }

private:
    SoundBuffer last_ = 0;
};

}  // namespace

std::span<const std::string_view> fixedSoundNames() {
    return kFixedSounds;
}

std::span<const std::string_view> spokenVoiceKinds() {
    return kSpokenKinds;
}

std::vector<std::string> musicNames() {
    std::vector<std::string> names = {"title", "sanguo", "battle"};
    for (int f = 1; f <= 8; ++f) names.push_back(combatMusicName(f));
    names.push_back("gameover");
    return names;
}

std::string combatMusicName(int faction) {
    return "combat" + std::to_string(faction);
}

std::vector<std::string> everySoundName(std::vector<GameObject> skillTable, std::vector<GameObject> specialSkillTable) {
    NameRecorder recorder;
    SoundTables tables;
    tables.load(recorder, skillTable, specialSkillTable);
    std::vector<std::string> names;
    for (const auto& [buffer, name] : recorder.names) names.push_back(name);
    for (std::string_view n : kFixedSounds) names.emplace_back(n);
    for (int v = 1; v <= kVoiceCount; ++v) {
        for (std::string_view kind : kSpokenKinds) names.push_back(voiceSoundName(v, std::string(kind)));
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace sanguo
