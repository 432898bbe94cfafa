#pragma once
// The sound check of the Help menu: the sounds a battle uses, by what they
// mean, each where the battle plays it (the player's own side on the left,
// the opponent's on the right), so a player learning the game knows them
// before the first engagement.

#include <span>
#include <string>
#include <string_view>

#include "audio/sound_tables.h"

namespace sanguo {

struct SoundCheckRow {
    std::string_view meaning;
    std::string_view oneShot;  // a sound played by name, from the centre; empty: the table's slot
    SoundTable table = SoundTable::nearVoice;
    int slot = 0;
    int pan = kPanCentre;
};

std::span<const SoundCheckRow> soundCheckRows();

// The row as 选择列表框 shows it: what it means and where it is heard.
std::string soundCheckLine(const SoundCheckRow& row);

// Plays the row's sound as the battle would: a table's slot at its pan, or the one-shot.
void playSoundCheck(const SoundCheckRow& row, Sound& sound, const SoundTables& tables);

}  // namespace sanguo
