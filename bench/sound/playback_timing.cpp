// The round's playback on the real timer: a real round's sound schedule played
// through the SDL2_mixer adapter by the precise-timer player, 80 steps of 80 ms.
// Prints the measured time from step 0 to step 80 against 6.4 s (target: within
// 2 %), and how late the steps ran against their due times. For comparison, the
// same 80 ticks of a plain repeating 80 ms precise QTimer, which keeps no schedule
// of its own steps.
// SDL_AUDIODRIVER=dummy measures without a sound card.
//
//   bench_playback_timing [playbacks]   (default 3)

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "audio/sound_tables.h"
#include "battle/round.h"
#include "data/roster.h"
#include "data/skill_tables.h"
#include "platform/playback_player.h"
#include "platform/sdl_sound.h"
#include "ports/seeded_random.h"

using namespace sanguo;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Timing {
    double total = 0;    // step 0 to step 80
    double maxLate = 0;  // the latest step against its due time
    double meanLate = 0;
};

Timing timingOf(const std::vector<Clock::time_point>& at) {
    Timing t;
    t.total = ms(at.back() - at.front());
    for (size_t k = 1; k < at.size(); ++k) {
        const double late = ms(at[k] - at.front()) - 80.0 * static_cast<double>(k);
        t.maxLate = std::max(t.maxLate, late);
        t.meanLate += late / static_cast<double>(at.size() - 1);
    }
    return t;
}

void print(const char* what, const Timing& t) {
    std::printf("%-22s %8.1f ms for 80 steps (6400 ms: %+.2f %%), steps late by %.2f ms on average, %.2f ms at most\n",
                what, t.total, 100.0 * (t.total - 6400.0) / 6400.0, t.meanLate, t.maxLate);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int playbacks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    auto skills = buildSkillTable();
    auto specials = buildSpecialSkillTable();
    const auto roster = buildGeneralRoster();
    SdlSound sound;
    SoundTables tables;
    tables.load(sound, skills, specials);

    // A real round: 关羽's 千钧一击 against 吕布's 破釜沉舟, resolved on 关羽's side.
    BattleState b;
    b.myGeneral = roster[100];
    b.enemyGeneral = roster[185];
    b.activeGeneralIndex = 1;
    b.mySkill = skills[2];
    b.enemySkill = skills[4];
    b.myAttack = attackPoints(b.myGeneral, b.mySkill);
    b.enemyAttack = attackPoints(b.enemyGeneral, b.enemySkill);
    PlayerRecord player;
    std::vector<GameObject> generals{b.myGeneral};
    SeededRandom random(1);
    resolveRound(b, player, generals, random);
    const std::vector<SoundOp> schedule = roundPlayback(b);
    std::printf("audio device: %s; schedule of %zu operations\n", sound.hasDevice() ? "open" : "none (silent)",
                schedule.size());

    PlaybackPlayer player80(tables, sound);
    double worst = 0;
    for (int run = 1; run <= playbacks; ++run) {
        std::vector<Clock::time_point> at;
        QEventLoop loop;
        player80.start(schedule, [&](int step) {
            at.push_back(Clock::now());
            if (step == kPlaybackLastStep) loop.quit();
        });
        loop.exec();
        const Timing t = timingOf(at);
        worst = std::max(worst, std::abs(t.total - 6400.0));
        char label[32];
        std::snprintf(label, sizeof label, "precise player, run %d", run);
        print(label, t);
    }
    std::printf("worst of %d playbacks: %.2f %% from 6.4 s (target within 2 %%)\n", playbacks, 100.0 * worst / 6400.0);

    // The plain repeating timer, each tick one step.
    std::vector<Clock::time_point> at{Clock::now()};
    QTimer plain;
    plain.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    QObject::connect(&plain, &QTimer::timeout, [&] {
        at.push_back(Clock::now());
        if (at.size() > kPlaybackLastStep) loop.quit();
    });
    plain.start(80);
    loop.exec();
    plain.stop();
    print("plain 80 ms timer", timingOf(at));
    tables.release(sound);
    return 0;
}
