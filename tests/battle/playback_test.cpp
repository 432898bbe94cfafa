/*
 * Checks the timed list of sound operations derived from a round that has been decided. The
 * fixture fills a BattleState by hand with two generals, two skills and a result; roundPlayback
 * turns it into a schedule, and playbackStep picks out the operations of one step. Footsteps start
 * at pan -10000 for the player and 10000 for the opponent and close in by 400 a step for as long
 * as the skill travels. Strikes sound at step 38, blows and clashes at 46, cries at 50.
 */
#include "battle/playback.h"

#include <gtest/gtest.h>

#include <map>

#include "../fakes/sound_ports.h"
#include "battle_fixture.h"
#include "data/skill_tables.h"

using namespace sanguo;
using namespace sanguo::testing;

namespace {

using A = SoundAction;
using T = SoundTable;

// A general with the voice and footstep slots the roster gives voice v and variant m.
GameObject voiced(const char* name, int number, int v, int m) {
    GameObject g = general(name, number);
    g.setVoice(v);
    g.setHeySound(5 * v - 4);
    g.setShoutSound(5 * v - 3);
    g.setRoarSound(5 * v - 2);
    g.setYellSound(5 * v - 1);
    g.setDieSound(5 * v);
    g.setMoveSound(91 + m);
    return g;
}

struct Playback : ::testing::Test {
    std::vector<GameObject> skills = buildSkillTable();
    std::vector<GameObject> specials = buildSpecialSkillTable();
    BattleState b;
    void SetUp() override {
        b.myGeneral = voiced("甲", 1, 3, 0);     // hey 11 .. die 15, footsteps 91
        b.enemyGeneral = voiced("乙", 2, 5, 1);  // hey 21 .. die 25, footsteps 92
    }
    // Skill n of the ordinary table, as the round left it.
    GameObject used(int n) {
        // Skill numbers start at 1 and the vector at 0, so n must be at least 1.
        GameObject s = skills[static_cast<size_t>(n - 1)];
        // No round is resolved in these tests, so the travel has to be filled in by hand from the
        // skill's own steps.
        s.setRoundTravel(s.travelSteps());
        return s;
    }
    // The schedule is rebuilt from b on each call, so a change to b counts from the next call on.
    std::vector<SoundOp> at(int step) { return playbackStep(roundPlayback(b), step); }
};

TEST_F(Playback, TwoStrikesThatCancelOutMeetInTheMiddle) {
    b.mySkill = used(1);     // 蜻蜓点水, light strike, travel 21, sounds 1 and 2
    b.enemySkill = used(3);  // 千钧一击, heavy strike, travel 23, sounds 5 and 6
    EXPECT_EQ(at(0), (std::vector<SoundOp>{{0, A::play, T::nearVoice, 11, -10000},
                                           {0, A::setPan, T::nearVoice, 91, -10000},
                                           {0, A::play, T::nearVoice, 91, -10000}}));
    EXPECT_EQ(at(1), (std::vector<SoundOp>{{1, A::play, T::farVoice, 21, 10000},
                                           {1, A::setPan, T::farVoice, 92, 10000},
                                           {1, A::play, T::farVoice, 92, 10000},
                                           {1, A::setPan, T::farVoice, 92, 9600}}));
    EXPECT_EQ(at(2), (std::vector<SoundOp>{{2, A::setPan, T::nearVoice, 91, -9200},
                                           {2, A::setPan, T::farVoice, 92, 9200}}));
    // The near side stopped after its 21 steps; the far side is on its 22nd of 23, at 10000 - 22 x
    // 400 = 1200.
    EXPECT_EQ(at(22), (std::vector<SoundOp>{{22, A::setPan, T::farVoice, 92, 1200}}));
    EXPECT_TRUE(at(24).empty());
    // Each strike sounds where its travel ended: -10000 + 21 x 400 = -1600 and 10000 - 23 x 400 =
    // 800. Only the heavy strike brings a shout, slot 5 x 5 - 3 = 22.
    EXPECT_EQ(at(38), (std::vector<SoundOp>{{38, A::play, T::nearSkill, 2, -1600},
                                            {38, A::play, T::farVoice, 22, 800},
                                            {38, A::play, T::farSkill, 6, 800}}));
    // With an even exchange the blades meet halfway between the two sides: (-1600 + 800) / 2 =
    // -400.
    EXPECT_EQ(at(46), (std::vector<SoundOp>{{46, A::play, T::nearHit, 9, -400}}));
    EXPECT_TRUE(at(50).empty());
    EXPECT_TRUE(at(kPlaybackLastStep).empty());
    EXPECT_TRUE(at(81).empty());
}

TEST_F(Playback, ClashHitBySeries) {
    struct Case {
        int mine, theirs, hit;
    } cases[] = {{1, 2, 6}, {3, 4, 7}, {5, 6, 8}, {1, 3, 9}};
    // The last pair sets a light strike against a heavy one and gets a slot of its own, 9.
    for (const auto& c : cases) {
        b.mySkill = used(c.mine);
        b.enemySkill = used(c.theirs);
        const auto ops = at(46);
        ASSERT_EQ(ops.size(), 1u);
        EXPECT_EQ(ops[0].slot, c.hit) << c.mine << " against " << c.theirs;
    }
}

TEST_F(Playback, ASupportSkillStandsStillAndALosingStratagemMakesNoImpact) {
    b.mySkill = used(10);     // 火攻, travel 24, sounds 19 and 20
    b.enemySkill = used(20);  // 小愈合, travel 0, sounds 39 and 40
    b.exchangeResult = -1;
    b.lastStaminaChange = -5;
    const auto schedule = roundPlayback(b);
    for (const SoundOp& op : schedule) {
        if (op.table == T::farSkill && op.slot == 39) {
            EXPECT_EQ(op.pan, 10000) << "step " << op.step;
        }
    }
    EXPECT_EQ(playbackStep(schedule, 38), (std::vector<SoundOp>{{38, A::play, T::farSkill, 40, 10000}}));
    EXPECT_TRUE(playbackStep(schedule, 46).empty());

    // An even exchange gives the stratagem its impact back, at -10000 + 24 x 400 = -400.
    b.exchangeResult = 0;
    EXPECT_EQ(at(38), (std::vector<SoundOp>{{38, A::play, T::nearSkill, 20, -400},
                                            {38, A::play, T::farSkill, 40, 10000}}));
}

TEST_F(Playback, BlowsLandWhereTheGeneralStandsAndTheHurtCryOut) {
    b.mySkill = used(3);      // heavy strike
    b.enemySkill = used(10);  // 火攻: their footsteps stay on the right
    b.exchangeResult = 1;
    b.lastStaminaChange = 10;
    b.enemyGeneral.setRoundStatus(kStatusHardHit);
    EXPECT_EQ(at(46), (std::vector<SoundOp>{{46, A::play, T::nearHit, 2, 10000}}));
    EXPECT_EQ(at(50), (std::vector<SoundOp>{{50, A::play, T::farVoice, 24, 10000}}));

    b.mySkill = used(10);
    b.enemySkill = used(5);  // 破釜沉舟, all-out strike, travel 25
    b.exchangeResult = -1;
    b.lastStaminaChange = -20;
    // The same b serves both halves, so the opponent's status from the first half is cleared
    // before the player is the one hurt.
    b.enemyGeneral.setRoundStatus(kStatusNone);
    b.myGeneral.setRoundStatus(kStatusDown);
    // Their 25 steps end at 10000 - 25 x 400 = 0. The player's losing stratagem adds nothing here.
    EXPECT_EQ(at(38), (std::vector<SoundOp>{{38, A::play, T::farVoice, 23, 0}, {38, A::play, T::farSkill, 10, 0}}));
    EXPECT_EQ(at(46), (std::vector<SoundOp>{{46, A::play, T::farHit, 3, -10000}}));
    EXPECT_EQ(at(50), (std::vector<SoundOp>{{50, A::play, T::nearVoice, 15, -10000}}));
}

TEST_F(Playback, PansOfTheScheduleAreThoseTheSoundComponentHolds) {
    RecordingSound sound;
    SoundTables tables;
    tables.load(sound, skills, specials);
    b.mySkill = used(5);
    b.enemySkill = used(3);
    const auto schedule = roundPlayback(b);
    // Performing the operations before the strikes leaves the footsteps at their final pans in the
    // sound port, which can then be compared with the pans the strikes carry.
    for (const SoundOp& op : schedule)
        if (op.step < 38) perform(op, tables, sound);
    const auto strikes = playbackStep(schedule, 38);
    ASSERT_EQ(strikes.size(), 4u);  // roar and impact of each side
    EXPECT_EQ(strikes[0].pan, tables.pan(sound, T::nearVoice, 91));
    EXPECT_EQ(strikes[2].pan, tables.pan(sound, T::farVoice, 92));
    EXPECT_EQ(strikes[0].pan, -10000 + 25 * 400);
}

}  // namespace
