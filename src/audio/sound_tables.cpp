#include "audio/sound_tables.h"

namespace sanguo {

namespace {

const std::string kNoName;
constexpr std::array<const char*, 5> kTableVoiceKinds = {"hey", "shout", "roar", "yell", "die"};

}  // namespace

std::string voiceSoundName(int voice, const std::string& kind) {
    return "p" + std::to_string(voice) + "_" + kind;
}

void SoundTables::create(Sound& sound, SoundTable table, int slots) {
    destroy(sound, table);
    Table& t = at(table);
    t.resize(static_cast<std::size_t>(slots));
    for (Slot& s : t) s.buffer = sound.createBuffer();
}

void SoundTables::destroy(Sound& sound, SoundTable table) {
    for (Slot& s : at(table)) {
        if (s.buffer != 0) sound.destroyBuffer(s.buffer);
    }
    at(table).clear();
}

void SoundTables::loadSlot(Sound& sound, SoundTable table, int slot, const std::string& name, int copies) {
    Slot& s = at(table).at(static_cast<std::size_t>(slot - 1));
    s.name = name;
    sound.loadBuffer(s.buffer, name, copies);
}

// The object sound loader: the travelling sound (kind 1) into moveSlot and the
// impact sound (kind 2) into the slot after it, in both skill tables.
void SoundTables::loadSkill(Sound& sound, GameObject& skill, int moveSlot) {
    for (SoundTable table : {SoundTable::nearSkill, SoundTable::farSkill}) {
        loadSlot(sound, table, moveSlot, skill.moveSoundName(), kSkillCopies);
        skill.setMoveSound(moveSlot);
        loadSlot(sound, table, moveSlot + 1, skill.heySoundName(), kSkillCopies);
        skill.setHeySound(moveSlot + 1);
    }
}

void SoundTables::load(Sound& sound, std::vector<GameObject>& skillTable, std::vector<GameObject>& specialSkillTable) {
    const int skillSlots = 2 * static_cast<int>(skillTable.size() + specialSkillTable.size());
    create(sound, SoundTable::nearVoice, kVoiceTableSize);
    create(sound, SoundTable::farVoice, kVoiceTableSize);
    create(sound, SoundTable::nearSkill, skillSlots);
    create(sound, SoundTable::farSkill, skillSlots);

    for (int n = 1; n <= kVoiceCount; ++n) {
        for (int k = 0; k < 5; ++k) {
            loadSlot(sound, SoundTable::nearVoice, 5 * n - 4 + k, voiceSoundName(n, kTableVoiceKinds[k]), kVoiceCopies);
        }
    }
    for (int j = 1; j <= 5; ++j) {
        loadSlot(sound, SoundTable::nearVoice, 90 + j, "move" + std::to_string(j), kVoiceCopies);
    }

    for (int n = 1; n <= kVoiceCount; ++n) {
        // The far side's hey is the next lower voice's, so an opponent of the
        // same voice as one's own general still greets with other words.
        loadSlot(sound, SoundTable::farVoice, 5 * n - 4, voiceSoundName(n - 1, "hey"), kVoiceCopies);
        for (int k = 1; k < 5; ++k) {
            loadSlot(sound, SoundTable::farVoice, 5 * n - 4 + k, voiceSoundName(n, kTableVoiceKinds[k]), kVoiceCopies);
        }
    }
    for (int j = 1; j <= 5; ++j) {
        loadSlot(sound, SoundTable::farVoice, 90 + j, "move" + std::to_string(j + 5), kVoiceCopies);
    }

    int slot = 1;
    for (GameObject& skill : skillTable) {
        loadSkill(sound, skill, slot);
        slot += 2;
    }
    for (GameObject& skill : specialSkillTable) {
        loadSkill(sound, skill, slot);
        slot += 2;
    }

    create(sound, SoundTable::nearHit, kHitTableSize);
    create(sound, SoundTable::farHit, kHitTableSize);
    for (int t = 1; t <= kHitTableSize; ++t) {
        loadSlot(sound, SoundTable::nearHit, t, "hit" + std::to_string(t), kHitCopies);
        loadSlot(sound, SoundTable::farHit, t, "hit" + std::to_string(t), kHitCopies);
    }
}

void SoundTables::release(Sound& sound) {
    for (int t = 0; t < kSoundTableCount; ++t) destroy(sound, static_cast<SoundTable>(t));
}

int SoundTables::size(SoundTable table) const {
    return static_cast<int>(at(table).size());
}

SoundBuffer SoundTables::buffer(SoundTable table, int slot) const {
    if (slot < 1 || slot > size(table)) return 0;
    return at(table)[static_cast<std::size_t>(slot - 1)].buffer;
}

const std::string& SoundTables::soundName(SoundTable table, int slot) const {
    if (slot < 1 || slot > size(table)) return kNoName;
    return at(table)[static_cast<std::size_t>(slot - 1)].name;
}

int SoundTables::bufferCount() const {
    int n = 0;
    for (const Table& t : tables_) n += static_cast<int>(t.size());
    return n;
}

void SoundTables::play(Sound& sound, SoundTable table, int slot, int pan) const {
    if (SoundBuffer b = buffer(table, slot)) sound.play(b, pan);
}

void SoundTables::setPan(Sound& sound, SoundTable table, int slot, int pan) const {
    if (SoundBuffer b = buffer(table, slot)) sound.setPan(b, pan);
}

int SoundTables::pan(const Sound& sound, SoundTable table, int slot) const {
    SoundBuffer b = buffer(table, slot);
    return b ? sound.pan(b) : 0;
}

}  // namespace sanguo
