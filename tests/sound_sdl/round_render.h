#pragma once
// A battle round played through the SDL2_mixer adapter into SDL's disk audio
// driver, as fast as the machine mixes, and read back sample by sample. The
// round's operations are carried out at the first mixing pass due at or after
// their step, as the game's own playback reaches the mixer; the combat music
// plays under them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "battle/battle_state.h"

namespace sanguo {

struct RenderedRound {
    int rate = 0;                     // frames per second
    std::vector<std::int16_t> pcm;    // stereo frames from step 0 to the end of the render
    int framesPerStep() const { return rate * 80 / 1000; }
    // Samples of either channel at full scale (32767 or -32768), over the whole render.
    int fullScaleSamples() const;
    // The largest magnitude of a sample from `step` to the next step.
    int peakOfStep(int step) const;
    // The loudest step and its peak.
    int loudestStep() const;
};

// Headroom of a peak below full scale, in dB.
double headroomDb(int peak);

// What a round is played with: the battle, built from the skill tables once
// their sound slots are known, and the music under it at a volume 0..100.
struct RoundToRender {
    std::function<BattleState(const std::vector<GameObject>& skills, const std::vector<GameObject>& specials)> battle;
    std::string music = "combat1";
    int musicVolume = 100;
};

// Loud rounds of real generals and skills: both sides' cries and travelling
// sounds, and the strike's cries, impacts and hit together.
struct NamedRound {
    std::string name;
    RoundToRender round;
};
std::vector<NamedRound> loudRounds(int musicVolume);

// Renders the round's playback and `tailSeconds` after step 80 into `file`
// (a raw stereo 16-bit file, kept for listening) and reads it back.
RenderedRound renderRound(const RoundToRender& round, const std::filesystem::path& file, double tailSeconds = 1.5);

}  // namespace sanguo
