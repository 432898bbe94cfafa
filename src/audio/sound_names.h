#pragma once
// Every name the game plays: the fixed names of the one-shot sounds, the kinds
// a general's voice can speak, and the music pieces. The files live in the
// sounds folder (name + ".wav") and the music folder (name + ".mp3").

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/game_object.h"

namespace sanguo {

// The sounds played by name with playSound, other than the voices.
std::span<const std::string_view> fixedSoundNames();

// The kinds spoken through playSound as "p" + voice + "_" + kind: dispatch,
// hit, impatience, treatment, recruiting, and the ten taunts.
std::span<const std::string_view> spokenVoiceKinds();

// The music pieces: "title", "sanguo", "battle", "combat1".."combat8", "gameover".
std::vector<std::string> musicNames();
// The combat piece of a faction (1..8).
std::string combatMusicName(int faction);

// Every sound name the program can play: the six tables as the start-up
// loading fills them from these skill tables, the fixed names, and every
// spoken kind of voices 1..18. Sorted, without repeats.
std::vector<std::string> everySoundName(std::vector<GameObject> skillTable, std::vector<GameObject> specialSkillTable);

}  // namespace sanguo
