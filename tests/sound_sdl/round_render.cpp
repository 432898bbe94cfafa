/*
 * Plays a battle round through the real mixer into a raw file and measures the samples that come
 * back. renderRound points SDL at its disk driver, loads the sounds, turns the battle into a
 * schedule and hangs a MixerPlayback on the mixer's post-mix hook. From then on the mixer's own
 * passes are the clock: each one starts the operations that have fallen due, while the calling
 * thread waits for enough frames. A marked pass in the file shows where step 0 begins. The
 * RenderedRound methods then work on the samples after that mark.
 */
#include "round_render.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "audio/sound_tables.h"
#include "battle/playback.h"
#include "battle/round.h"
#include "data/roster.h"
#include "data/skill_tables.h"
#include "platform/sdl_sound.h"
#include "ports/seeded_random.h"

namespace sanguo {

namespace {

// Sets environment variables for the life of the object, then puts the old values back.
class Environment {
public:
    // emplace keeps the first value saved for a name, so setting a variable twice still brings
    // back the original. The old value is copied before setenv, which may invalidate the pointer
    // from getenv.
    void set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.emplace(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }
    // A variable that was unset is removed again, not left behind as an empty string.
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// Marks the pass before step 0 in what the device writes: no sound or music
// plays yet, so the two values never meet there otherwise.
constexpr std::int16_t kMarkLeft = 12345, kMarkRight = -12345;

// The playback carried out inside the mixer: after each mixing pass, the
// operations due by the end of the frames mixed since step 0 start in the next
// pass. The pass that starts step 0 and the music is overwritten by the mark.
struct MixerPlayback {
    // The pointers are borrowed: the schedule, tables and sound must outlive the hook.
    const std::vector<SoundOp>* schedule = nullptr;
    const SoundTables* tables = nullptr;
    SdlSound* sound = nullptr;
    int framesPerStep = 0;
    // Index of the first operation not yet carried out. It only moves forward, so the schedule has
    // to be in order of steps.
    std::size_t next = 0;
    long long sinceStart = -1;          // frames mixed since step 0 sounded
    // Written on the mixer's thread and polled by renderRound, hence atomic. The other counters
    // are touched only inside the hook.
    std::atomic<long long> rendered{-1};

    // A frame is two channels of two bytes, so bytes / 4 is the number of frames.
    static void postMix(void* self, Uint8* stream, int bytes) {
        static_cast<MixerPlayback*>(self)->after(reinterpret_cast<std::int16_t*>(stream), bytes / 4);
    }
    void after(std::int16_t* stream, int frames) {
        if (sinceStart < 0) {
            for (int f = 0; f < frames; ++f) {
                stream[2 * f] = kMarkLeft;
                stream[2 * f + 1] = kMarkRight;
            }
            sound->play();
            // Zero makes the operations of step 0 due in the loop below, in this same pass, so
            // they sound together with the music from the next pass on.
            sinceStart = 0;
        } else {
            sinceStart += frames;
        }
        // At 44100 frames a second a step has 3528 frames. With passes of 1024 frames, step 1 is
        // due after the fourth pass, at 4096. The product is taken in long long so that it can't
        // overflow an int.
        while (next < schedule->size() && (*schedule)[next].step * static_cast<long long>(framesPerStep) <= sinceStart) {
            perform((*schedule)[next], *tables, *sound);
            ++next;
        }
        rendered = sinceStart;
    }
};

// Puts each sample together low byte first: 0x39 and 0x30 give 0x3039, which is 12345. Going
// through uint8_t keeps a low byte above 127 from spreading its sign into the high byte. A file
// that can't be opened gives an empty vector.
std::vector<std::int16_t> readPcm(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::int16_t> pcm(bytes.size() / 2);
    for (std::size_t k = 0; k < pcm.size(); ++k)
        pcm[k] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * k]) |
                                           (static_cast<std::uint8_t>(bytes[2 * k + 1]) << 8));
    return pcm;
}

}  // namespace

int RenderedRound::fullScaleSamples() const {
    return static_cast<int>(std::count_if(pcm.begin(), pcm.end(), [](std::int16_t s) { return s >= 32767 || s == -32768; }));
}

// The factor 2 is for the two channels: at 3528 frames a step, step 2 covers samples 14112 to
// 21167. A step past the end gives 0.
int RenderedRound::peakOfStep(int step) const {
    const std::size_t from = static_cast<std::size_t>(step) * static_cast<std::size_t>(framesPerStep()) * 2;
    const std::size_t to = std::min(pcm.size(), from + static_cast<std::size_t>(framesPerStep()) * 2);
    int peak = 0;
    // Widened to int first, since the magnitude of -32768 doesn't fit 16 bits.
    for (std::size_t k = from; k < to; ++k) peak = std::max(peak, std::abs(static_cast<int>(pcm[k])));
    return peak;
}

int RenderedRound::loudestStep() const {
    // Counts whole steps only. The max avoids a division by zero for a render without a device,
    // whose rate is 0. Of equally loud steps the earliest wins.
    const int steps = static_cast<int>(pcm.size() / 2 / static_cast<std::size_t>(std::max(1, framesPerStep())));
    int best = 0;
    for (int s = 1; s < steps; ++s)
        if (peakOfStep(s) > peakOfStep(best)) best = s;
    return best;
}

// A peak of 16384 gives about 6 dB. Silence counts as a peak of 1, about 90 dB, because the
// logarithm of 0 has no finite value.
double headroomDb(int peak) {
    return -20.0 * std::log10(std::max(1, peak) / 32768.0);
}

std::vector<NamedRound> loudRounds(int musicVolume) {
    // general roster index, skill (special when negative: -number), for each side
    struct Pick {
        const char* name;
        int myGeneral, mySkill, enemyGeneral, enemySkill;
        const char* music;
    };
    static constexpr Pick kPicks[] = {
        {"heavy duel strike against an all-out one", 100, 4, 185, 5, "combat2"},
        {"the same all-out strike on both sides", 279, 9, 175, 9, "combat1"},
        {"fire stratagem against heavy cavalry", 40, 11, 185, 33, "combat3"},
        {"all-out special strike against thunder", 185, -8, 100, 19, "combat4"},
    };
    std::vector<NamedRound> rounds;
    for (const Pick& p : kPicks) {
        RoundToRender r;
        r.music = p.music;
        r.musicVolume = musicVolume;
        // The battle is only built when renderRound calls this, after the tables have been loaded.
        // The pick is captured by value, so the function depends on nothing in this loop.
        r.battle = [p](const std::vector<GameObject>& skills, const std::vector<GameObject>& specials) {
            const auto roster = buildGeneralRoster();
            // Skill numbers count from 1 and vectors from 0: 4 takes skills.at(3) and -8 takes
            // specials.at(7). Generals below are plain vector indices.
            const auto skill = [&](int n) { return n > 0 ? skills.at(n - 1) : specials.at(-n - 1); };
            BattleState b;
            b.myGeneral = roster.at(static_cast<std::size_t>(p.myGeneral));
            b.enemyGeneral = roster.at(static_cast<std::size_t>(p.enemyGeneral));
            b.activeGeneralIndex = 1;
            b.mySkill = skill(p.mySkill);
            b.enemySkill = skill(p.enemySkill);
            b.myAttack = attackPoints(b.myGeneral, b.mySkill);
            b.enemyAttack = attackPoints(b.enemyGeneral, b.enemySkill);
            PlayerRecord player;
            std::vector<GameObject> generals{b.myGeneral};
            // A fixed seed, so the same round is resolved on every run.
            SeededRandom random(1);
            resolveRound(b, player, generals, random);
            return b;
        };
        rounds.push_back({p.name, r});
    }
    return rounds;
}

RenderedRound renderRound(const RoundToRender& round, const std::filesystem::path& file, double tailSeconds) {
    RenderedRound out;
    long long frames = 0;
    {
        // Declared before the sound, so SDL finds the variables when the device opens, and they
        // are put back only after the sound has been destroyed.
        Environment env;
        env.set("SDL_AUDIODRIVER", "disk");
        env.set("SDL_DISKAUDIOFILE", file.string());
        env.set("SDL_DISKAUDIODELAY", "0");  // write as fast as the mixer goes
        SdlSound sound;
        // The caller recognises this case by a rate of 0 and empty samples.
        if (!sound.hasDevice()) return out;
        int rate = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&rate, &format, &channels);
        out.rate = rate;

        auto skills = buildSkillTable();
        auto specials = buildSpecialSkillTable();
        SoundTables tables;
        // Loading takes a while: the device writes silence meanwhile, before step 0.
        tables.load(sound, skills, specials);
        const std::vector<SoundOp> schedule = roundPlayback(round.battle(skills, specials));

        MixerPlayback playback;
        playback.schedule = &schedule;
        playback.tables = &tables;
        playback.sound = &sound;
        playback.framesPerStep = out.framesPerStep();
        if (sound.open(round.music)) {
            sound.setLeftVolume(round.musicVolume);
            sound.setRightVolume(round.musicVolume);
        }
        // Comes last in the preparation: the mixer's thread may call the hook at once and needs
        // every field filled in.
        Mix_SetPostMix(&MixerPlayback::postMix, &playback);

        // With the last step at 80 and the default tail this is 6.4 + 1.5 = 7.9 seconds, or 348390
        // frames at 44100.
        frames = static_cast<long long>((kPlaybackLastStep * 0.08 + tailSeconds) * rate);
        while (playback.rendered < frames) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The hook has to go before the playback it points to leaves scope, and before the tables
        // are released.
        Mix_SetPostMix(nullptr, nullptr);
        sound.close();
        tables.release(sound);
    }
    // Step 0 starts after the marked pass.
    const std::vector<std::int16_t> all = readPcm(file);
    // Moves by whole frames, first up to the mark and then past it. If there is no mark, it runs
    // to the end and the samples stay empty.
    std::size_t from = 0;
    while (from + 1 < all.size() && !(all[from] == kMarkLeft && all[from + 1] == kMarkRight)) from += 2;
    while (from + 1 < all.size() && all[from] == kMarkLeft && all[from + 1] == kMarkRight) from += 2;
    // The mixer goes on until the waiting thread notices the count, so the surplus is cut off
    // here.
    const std::size_t to = std::min(all.size(), from + static_cast<std::size_t>(frames) * 2);
    if (from < to) out.pcm.assign(all.begin() + static_cast<std::ptrdiff_t>(from), all.begin() + static_cast<std::ptrdiff_t>(to));
    return out;
}

}  // namespace sanguo
