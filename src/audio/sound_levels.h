#pragma once
// The player's own levels of the sound, kept in settings.ini from one run to
// the next: the effects, the music's volume (F10/F11), the game's own voice
// (its volume, its rate and which of speech-dispatcher's voices speaks), and
// the switch that silences the effects and the music at once.

#include <span>
#include <string>
#include <string_view>

#include "audio/background_music.h"
#include "ports/settings.h"

namespace sanguo {

// One of speech-dispatcher's voice types, by the name it is kept under and the
// name the player hears.
struct GameVoice {
    std::string_view name;
    std::string_view caption;
};
std::span<const GameVoice> gameVoices();

inline constexpr int kLevelStep = 10;  // effects and voice volume
inline constexpr int kRateStep = 10;   // the voice's rate
inline constexpr int kSlowestRate = -100;
inline constexpr int kFastestRate = 100;

struct SoundLevels {
    int effects = 100;              // [sound] effects, 0..100
    int music = kMusicStartVolume;  // [sound] music, 0..100
    bool musicSaved = false;        // [sound] music was there: the title plays at it too
    bool muted = false;             // [sound] muted: effects and music silent
    int voice = 100;                // [voice] volume, 0..100
    int rate = 0;                   // [voice] rate, -100..100
    int voiceIndex = 0;             // [voice] name: its place in gameVoices()
};

// The levels kept in settings.ini; a missing or bad value keeps its default.
SoundLevels readSoundLevels(Settings& settings);
void writeSoundLevels(Settings& settings, const SoundLevels& levels);

// The short texts that tell the player a new level.
std::string effectsLevelText(const SoundLevels& levels);
// The music as heard now: the open piece's volume.
std::string musicLevelText(int volume, bool muted);
std::string voiceLevelText(const SoundLevels& levels);
std::string voiceRateText(const SoundLevels& levels);
std::string voiceChoiceText(const SoundLevels& levels);
std::string muteText(const SoundLevels& levels);

}  // namespace sanguo
