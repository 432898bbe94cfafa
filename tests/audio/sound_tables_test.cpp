#include "audio/sound_tables.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "../fakes/sound_ports.h"
#include "audio/sound_names.h"
#include "data/roster.h"
#include "data/skill_tables.h"

using namespace sanguo;
using sanguo::testing::RecordingSound;

namespace {

struct Loaded : ::testing::Test {
    RecordingSound sound;
    SoundTables tables;
    std::vector<GameObject> skills = buildSkillTable();
    std::vector<GameObject> specials = buildSpecialSkillTable();
    void SetUp() override { tables.load(sound, skills, specials); }
    int copiesIn(SoundTable t, int slot) { return sound.loaded[tables.buffer(t, slot)].copies; }
};

}  // namespace

TEST_F(Loaded, SixTablesOf628Buffers) {
    EXPECT_EQ(tables.size(SoundTable::nearVoice), 100);
    EXPECT_EQ(tables.size(SoundTable::farVoice), 100);
    EXPECT_EQ(tables.size(SoundTable::nearSkill), 204);
    EXPECT_EQ(tables.size(SoundTable::farSkill), 204);
    EXPECT_EQ(tables.size(SoundTable::nearHit), 10);
    EXPECT_EQ(tables.size(SoundTable::farHit), 10);
    EXPECT_EQ(tables.bufferCount(), 628);
    EXPECT_EQ(sound.live.size(), 628u);
    // Every buffer is its own, near and far alike.
    EXPECT_EQ(sound.last, 628);
}

TEST_F(Loaded, VoiceSlots) {
    struct Case {
        SoundTable table;
        int slot;
        const char* name;
    };
    const Case cases[] = {
        {SoundTable::nearVoice, 1, "p1_hey"},    {SoundTable::farVoice, 1, "p0_hey"},
        {SoundTable::nearVoice, 36, "p8_hey"},   {SoundTable::farVoice, 36, "p7_hey"},
        {SoundTable::nearVoice, 37, "p8_shout"}, {SoundTable::farVoice, 37, "p8_shout"},
        {SoundTable::nearVoice, 38, "p8_roar"},  {SoundTable::farVoice, 39, "p8_yell"},
        {SoundTable::nearVoice, 15, "p3_die"},   {SoundTable::farVoice, 86, "p17_hey"},
        {SoundTable::nearVoice, 90, "p18_die"},  {SoundTable::farVoice, 90, "p18_die"},
        {SoundTable::nearVoice, 91, "move1"},    {SoundTable::farVoice, 91, "move6"},
        {SoundTable::nearVoice, 95, "move5"},    {SoundTable::farVoice, 95, "move10"},
        {SoundTable::nearVoice, 96, ""},         {SoundTable::farVoice, 100, ""},
        {SoundTable::nearHit, 1, "hit1"},        {SoundTable::farHit, 10, "hit10"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tables.soundName(c.table, c.slot), c.name) << static_cast<int>(c.table) << " slot " << c.slot;
    }
    // The empty slots still have buffers, silent ones.
    EXPECT_NE(tables.buffer(SoundTable::nearVoice, 100), 0);
    EXPECT_EQ(sound.loaded.count(tables.buffer(SoundTable::nearVoice, 100)), 0u);
    EXPECT_EQ(tables.buffer(SoundTable::nearVoice, 101), 0);
    EXPECT_EQ(tables.buffer(SoundTable::nearHit, 0), 0);
}

TEST_F(Loaded, SkillSlotsAndTheirCopies) {
    for (SoundTable t : {SoundTable::nearSkill, SoundTable::farSkill}) {
        // 水军进攻, special skill 1
        EXPECT_EQ(tables.soundName(t, 73), "crowd3");
        EXPECT_EQ(tables.soundName(t, 74), "spear1");
        EXPECT_EQ(tables.soundName(t, 1), "move0");
        EXPECT_EQ(tables.soundName(t, 2), "swing1");
        EXPECT_EQ(tables.soundName(t, 71), "crowd2");  // skill 36
        EXPECT_EQ(tables.soundName(t, 72), "spear4");
        EXPECT_EQ(tables.soundName(t, 75), "qin");     // special skill 2
        EXPECT_EQ(tables.soundName(t, 76), "inpact2");
        EXPECT_EQ(tables.soundName(t, 204), "impact3");  // special skill 66
        EXPECT_EQ(copiesIn(t, 73), 10);
    }
    EXPECT_EQ(copiesIn(SoundTable::nearVoice, 36), 1);
    EXPECT_EQ(copiesIn(SoundTable::farHit, 4), 1);
    for (std::size_t k = 0; k < skills.size(); ++k) {
        EXPECT_EQ(skills[k].moveSound(), 2 * static_cast<int>(k) + 1);
        EXPECT_EQ(skills[k].heySound(), 2 * static_cast<int>(k) + 2);
    }
    EXPECT_EQ(specials[0].moveSound(), 73);
    EXPECT_EQ(specials[65].heySound(), 204);
}

TEST_F(Loaded, LoadingAgainReplacesEveryBuffer) {
    const SoundBuffer old = tables.buffer(SoundTable::farHit, 3);
    tables.load(sound, skills, specials);
    EXPECT_EQ(sound.live.size(), 628u);
    EXPECT_EQ(sound.live.count(old), 0u);
    tables.release(sound);
    EXPECT_TRUE(sound.live.empty());
    EXPECT_EQ(tables.bufferCount(), 0);
}

TEST_F(Loaded, PlaybackOperationsReachTheSlotsBuffer) {
    tables.play(sound, SoundTable::farVoice, 36, kPanRight);
    tables.setPan(sound, SoundTable::farVoice, 36, 4000);
    EXPECT_EQ(tables.pan(sound, SoundTable::farVoice, 36), 4000);
    ASSERT_EQ(sound.plays().size(), 1u);
    EXPECT_EQ(sound.plays()[0].first, tables.buffer(SoundTable::farVoice, 36));
    // Outside a table nothing happens.
    tables.play(sound, SoundTable::nearHit, 11, 0);
    EXPECT_EQ(sound.plays().size(), 1u);
    EXPECT_EQ(tables.pan(sound, SoundTable::nearHit, 11), 0);
}

TEST_F(Loaded, EveryGeneralsSoundSlotsHoldItsSounds) {
    const std::vector<GameObject> roster = buildGeneralRoster();
    ASSERT_EQ(roster.size(), 401u);
    for (const GameObject& g : roster) {
        const struct {
            int slot;
            const std::string& name;
        } own[] = {{g.heySound(), g.heySoundName()}, {g.shoutSound(), g.shoutSoundName()},
                   {g.roarSound(), g.roarSoundName()}, {g.yellSound(), g.yellSoundName()},
                   {g.dieSound(), g.dieSoundName()}, {g.moveSound(), g.moveSoundName()}};
        for (const auto& [slot, name] : own) EXPECT_EQ(tables.soundName(SoundTable::nearVoice, slot), name) << g.name();
        // The opponent's copy: the hey of the next lower voice, footsteps five further on.
        EXPECT_EQ(tables.soundName(SoundTable::farVoice, g.heySound()), voiceSoundName(g.voice() - 1, "hey"));
        EXPECT_EQ(tables.soundName(SoundTable::farVoice, g.moveSound()), "move" + std::to_string(g.moveVariant() + 6));
        EXPECT_EQ(tables.soundName(SoundTable::farVoice, g.dieSound()), g.dieSoundName());
    }
}

TEST(SoundNames, EveryNameTheGameCanPlay) {
    const std::vector<std::string> names = everySoundName(buildSkillTable(), buildSpecialSkillTable());
    const std::set<std::string> set(names.begin(), names.end());
    EXPECT_EQ(set.size(), names.size());
    for (const char* n : {"p0_hey", "p18_die", "p13_whistle", "p7_fire", "p3_giggle", "p2_fierce", "p12_fierce",
                          "p11_smile", "p15_smile", "move0", "move10", "hit10", "inpact2", "gong", "ok", "escpre"}) {
        EXPECT_EQ(set.count(n), 1u) << n;
    }
    EXPECT_EQ(set.count("p0_shout"), 0u);
    EXPECT_EQ(set.count("p19_hey"), 0u);
    EXPECT_EQ(musicNames().size(), 12u);
    EXPECT_EQ(combatMusicName(8), "combat8");
}
