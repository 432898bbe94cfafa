#pragma once
// The six sound-buffer tables the round playback plays from, and their
// loading at start-up. The near set belongs to the player's own side, the far
// set to the opponent's; both hold the same sounds in separate buffers so each
// side's copy has its own stereo position.
//
//   nearVoiceSounds 100: voice N = 1..18 in 5N-4..5N (hey, shout, roar, yell,
//                        die), 91..95 move1..move5, 96..100 empty; 1 copy
//   farVoiceSounds  100: the same, but 5N-4 holds the hey of voice N-1 (p0_hey
//                        for voice 1) and 91..95 move6..move10; 1 copy
//   near/farSkillSounds 204: skill k in 2k-1 (travelling) and 2k (impact),
//                        special skill j in 72+2j-1 and 72+2j; 10 copies
//   near/farHitSounds 10: hit1..hit10; 1 copy
// Slots are 1-based, as the sound slots stored in the game objects.

#include <array>
#include <string>
#include <vector>

#include "data/game_object.h"
#include "ports/sound.h"

namespace sanguo {

enum class SoundTable { nearVoice, farVoice, nearSkill, farSkill, nearHit, farHit };
inline constexpr int kSoundTableCount = 6;

inline constexpr int kVoiceCount = 18;
inline constexpr int kVoiceTableSize = 100;
inline constexpr int kHitTableSize = 10;
inline constexpr int kVoiceCopies = 1;
inline constexpr int kSkillCopies = 10;
inline constexpr int kHitCopies = 1;

// "p" + voice + "_" + kind, the name of a general's voice sound.
std::string voiceSoundName(int voice, const std::string& kind);

class SoundTables {
public:
    // Start-up loading, in the game's order: creates the voice and skill
    // tables, fills both voice tables, loads every skill and special skill
    // into both skill tables (storing the slots in the skills' moveSound and
    // heySound), then replaces the hit tables. Any buffers held are destroyed first.
    void load(Sound& sound, std::vector<GameObject>& skillTable, std::vector<GameObject>& specialSkillTable);

    // Destroys every buffer of the six tables (the end of the program).
    void release(Sound& sound);

    int size(SoundTable table) const;
    // The buffer in a slot, 0 outside the table.
    SoundBuffer buffer(SoundTable table, int slot) const;
    // The sound name loaded into a slot, empty for a slot left silent.
    const std::string& soundName(SoundTable table, int slot) const;
    // Every buffer of all six tables.
    int bufferCount() const;

    // The round playback's operations; a slot outside the table does nothing
    // (and reads pan 0).
    void play(Sound& sound, SoundTable table, int slot, int pan) const;
    void setPan(Sound& sound, SoundTable table, int slot, int pan) const;
    int pan(const Sound& sound, SoundTable table, int slot) const;

private:
    struct Slot {
        SoundBuffer buffer = 0;
        std::string name;
    };
    using Table = std::vector<Slot>;

    Table& at(SoundTable table) { return tables_[static_cast<int>(table)]; }
    const Table& at(SoundTable table) const { return tables_[static_cast<int>(table)]; }
    void create(Sound& sound, SoundTable table, int slots);
    void destroy(Sound& sound, SoundTable table);
    void loadSlot(Sound& sound, SoundTable table, int slot, const std::string& name, int copies);
    void loadSkill(Sound& sound, GameObject& skill, int moveSlot);

    std::array<Table, kSoundTableCount> tables_;
};

}  // namespace sanguo
