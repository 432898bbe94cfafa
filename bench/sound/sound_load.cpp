// Time to load every buffer of the six sound tables, as the start-up does
// before the first action (target: under 500 ms). Runs on the audio device
// SDL picks; SDL_AUDIODRIVER=dummy measures without one.

#include <chrono>
#include <ctime>
#include <cstdio>

#include "audio/sound_tables.h"
#include "data/skill_tables.h"
#include "platform/sdl_sound.h"

using namespace sanguo;

int main() {
    using Clock = std::chrono::steady_clock;
    auto skills = buildSkillTable();
    auto specials = buildSpecialSkillTable();

    const auto t0 = Clock::now();
    SdlSound sound;
    const auto t1 = Clock::now();
    SoundTables tables;
    const std::clock_t cpu0 = std::clock();
    tables.load(sound, skills, specials);
    const std::clock_t cpu1 = std::clock();
    const auto t2 = Clock::now();

    int loaded = 0;
    for (int t = 0; t < kSoundTableCount; ++t) {
        const auto table = static_cast<SoundTable>(t);
        for (int slot = 1; slot <= tables.size(table); ++slot) loaded += sound.holdsSound(tables.buffer(table, slot)) ? 1 : 0;
    }
    const auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    std::printf("audio device: %s\n", sound.hasDevice() ? "open" : "none (silent)");
    std::printf("opening the device: %.1f ms\n", ms(t0, t1));
    std::printf("loading %d buffers (%d holding a sound): %.1f ms (target under 500 ms)\n",
                tables.bufferCount(), loaded, ms(t1, t2));
    // The machine may be busy with other work: the processor time tells what loading costs.
    std::printf("processor time of the loading: %.1f ms\n", 1000.0 * static_cast<double>(cpu1 - cpu0) / CLOCKS_PER_SEC);
    tables.release(sound);
    return 0;
}
