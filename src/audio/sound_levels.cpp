#include "audio/sound_levels.h"

#include <array>
#include <charconv>
#include <optional>

namespace sanguo {

namespace {

constexpr std::array<GameVoice, 8> kVoices = {{
    {"male1", "男声一"},
    {"male2", "男声二"},
    {"male3", "男声三"},
    {"female1", "女声一"},
    {"female2", "女声二"},
    {"female3", "女声三"},
    {"child_male", "男童声"},
    {"child_female", "女童声"},
}};

std::optional<int> number(const std::string& text, int low, int high) {
    int n = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, n);
    if (ec != std::errc() || p != end || n < low || n > high) return std::nullopt;
    return n;
}

}  // namespace

std::span<const GameVoice> gameVoices() { return kVoices; }

SoundLevels readSoundLevels(Settings& settings) {
    SoundLevels l;
    if (auto v = number(settings.readPlayerSetting("sound", "effects"), 0, 100)) l.effects = *v;
    if (auto v = number(settings.readPlayerSetting("sound", "music"), 0, 100)) {
        l.music = *v;
        l.musicSaved = true;
    }
    if (auto v = number(settings.readPlayerSetting("sound", "muted"), 0, 1)) l.muted = *v == 1;
    if (auto v = number(settings.readPlayerSetting("voice", "volume"), 0, 100)) l.voice = *v;
    if (auto v = number(settings.readPlayerSetting("voice", "rate"), kSlowestRate, kFastestRate)) l.rate = *v;
    const std::string name = settings.readPlayerSetting("voice", "name");
    for (std::size_t i = 0; i < kVoices.size(); ++i)
        if (kVoices[i].name == name) l.voiceIndex = static_cast<int>(i);
    return l;
}

void writeSoundLevels(Settings& settings, const SoundLevels& l) {
    settings.writePlayerSetting("sound", "effects", std::to_string(l.effects));
    if (l.musicSaved) settings.writePlayerSetting("sound", "music", std::to_string(l.music));
    settings.writePlayerSetting("sound", "muted", l.muted ? "1" : "0");
    settings.writePlayerSetting("voice", "volume", std::to_string(l.voice));
    settings.writePlayerSetting("voice", "rate", std::to_string(l.rate));
    settings.writePlayerSetting("voice", "name", std::string(kVoices[static_cast<std::size_t>(l.voiceIndex)].name));
}

std::string effectsLevelText(const SoundLevels& l) {
    return "音效音量：" + std::to_string(l.effects) + (l.muted ? "（全部静音中）。" : "。");
}

std::string musicLevelText(int volume, bool muted) {
    return "音乐音量：" + std::to_string(volume) + (muted ? "（全部静音中）。" : "。");
}

std::string voiceLevelText(const SoundLevels& l) { return "语音音量：" + std::to_string(l.voice) + "。"; }

std::string voiceRateText(const SoundLevels& l) {
    return "语速：" + std::string(l.rate > 0 ? "+" : "") + std::to_string(l.rate) + "。";
}

std::string voiceChoiceText(const SoundLevels& l) {
    return "语音：" + std::string(kVoices[static_cast<std::size_t>(l.voiceIndex)].caption) + "。";
}

std::string muteText(const SoundLevels& l) { return l.muted ? "全部静音：开。" : "全部静音：关。"; }

}  // namespace sanguo
