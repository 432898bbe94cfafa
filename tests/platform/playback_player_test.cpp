#include "platform/playback_player.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "../fakes/sound_ports.h"
#include "data/roster.h"
#include "data/skill_tables.h"

namespace sanguo {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

TEST(PlaybackTimer, EachStepIsTimedFromTheStartNotFromTheTickBefore) {
    struct Case {
        int step;
        nanoseconds elapsed;
        milliseconds delay;
    } cases[] = {
        {1, nanoseconds(0), milliseconds(80)},
        {2, milliseconds(85), milliseconds(75)},              // step 1 came 5 ms late
        {2, nanoseconds(85'500'000), milliseconds(75)},       // 74.5 ms rounds up: never early
        {3, milliseconds(250), milliseconds(0)},              // already due
        {80, nanoseconds(6'399'000'001), milliseconds(1)},
        {80, milliseconds(6400), milliseconds(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(delayBeforeStep(c.step, c.elapsed, milliseconds(80)), c.delay);
    }
}

TEST(PlaybackPlayer, PlaysEveryOperationInOrderStepByStepThroughTheSoundPort) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    auto skills = buildSkillTable();
    auto specials = buildSpecialSkillTable();
    const auto roster = buildGeneralRoster();
    testing::RecordingSound sound;
    SoundTables tables;
    tables.load(sound, skills, specials);

    BattleState b;
    b.myGeneral = roster[100];     // 关羽
    b.enemyGeneral = roster[185];  // 吕布
    b.mySkill = skills[2];         // 千钧一击
    b.enemySkill = skills[29];     // 弓箭手
    b.mySkill.setRoundTravel(b.mySkill.travelSteps());
    b.enemySkill.setRoundTravel(b.enemySkill.travelSteps());
    b.lastStaminaChange = 12;
    b.enemyGeneral.setRoundStatus(kStatusHardHit);
    const std::vector<SoundOp> schedule = roundPlayback(b);

    std::vector<std::tuple<SoundAction, SoundBuffer, int>> expected;
    for (const SoundOp& op : schedule) expected.emplace_back(op.action, tables.buffer(op.table, op.slot), op.pan);

    PlaybackPlayer player(tables, sound, milliseconds(1));
    std::vector<int> steps;
    std::vector<std::size_t> doneAtStep;  // operations carried out when each step reported
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    player.start(schedule, [&](int step) {
        steps.push_back(step);
        doneAtStep.push_back(sound.ops.size());
        if (step == kPlaybackLastStep) loop.quit();
    });
    EXPECT_EQ(steps, std::vector<int>{0});  // step 0 at once
    loop.exec();

    std::vector<int> allSteps;
    for (int s = 0; s <= kPlaybackLastStep; ++s) allSteps.push_back(s);
    EXPECT_EQ(steps, allSteps);
    EXPECT_EQ(sound.ops, expected);
    for (int s = 0; s < static_cast<int>(doneAtStep.size()); ++s) {
        std::size_t due = 0;
        for (const SoundOp& op : schedule) due += op.step <= s ? 1 : 0;
        EXPECT_EQ(doneAtStep[static_cast<size_t>(s)], due) << "step " << s;
    }
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(player.lastStep(), kPlaybackLastStep);
}

}  // namespace
}  // namespace sanguo
