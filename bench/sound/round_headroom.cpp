// The loudest moments of loud battle rounds: each round played through the
// SDL2_mixer adapter into SDL's disk audio driver (as fast as it mixes) and
// measured sample by sample: samples at full scale, the loudest step and its
// headroom below full scale, with the combat music at the volume a round starts
// with (30) and at the highest a player can set (100).
//
//   bench_round_headroom [folder for the rendered raw files]   (default: the temporary folder)

#include <cstdio>
#include <filesystem>

#include "round_render.h"

using namespace sanguo;

int main(int argc, char** argv) {
    const std::filesystem::path dir = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
    double worst = 1000;
    int clipped = 0;
    for (int volume : {30, 100}) {
        std::printf("music at %d:\n", volume);
        int k = 0;
        for (const NamedRound& r : loudRounds(volume)) {
            const auto file = dir / ("sanguo-round-" + std::to_string(volume) + "-" + std::to_string(++k) + ".raw");
            const RenderedRound out = renderRound(r.round, file);
            if (out.pcm.empty()) {
                std::printf("  %-45s no disk audio device\n", r.name.c_str());
                return 1;
            }
            const int step = out.loudestStep();
            const int peak = out.peakOfStep(step);
            std::printf("  %-45s %4d samples at full scale; loudest step %2d: peak %5d, %5.1f dB below full scale\n",
                        r.name.c_str(), out.fullScaleSamples(), step, peak, headroomDb(peak));
            worst = std::min(worst, headroomDb(peak));
            clipped += out.fullScaleSamples();
        }
    }
    std::printf("headroom of the loudest rendered step: %.1f dB below full scale; %d samples at full scale in all\n",
                worst, clipped);
    return 0;
}
