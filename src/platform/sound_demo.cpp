// A short demonstration of the game's sound: a horse galloping from the left
// side to the right across the stereo field, then two generals speaking at
// once, one on each side.

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/sdl_sound.h"

using namespace sanguo;

namespace {

void wait(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

int main() {
    SdlSound sound;
    std::printf("Sounds from %s\n", sound.assets().string().c_str());
    if (!sound.hasDevice()) std::printf("No audio device: the demonstration runs silently.\n");

    std::printf("A horse gallops from left to right.\n");
    std::fflush(stdout);
    const SoundBuffer horse = sound.createBuffer();
    sound.loadBuffer(horse, "move2", 1);
    sound.play(horse, kPanLeft);
    // The round playback's pace: one step every 80 ms.
    for (int step = 1; step <= 25; ++step) {
        wait(80);
        sound.setPan(horse, kPanLeft + step * 800);
    }
    wait(600);

    std::printf("Two generals at once: left and right.\n");
    std::fflush(stdout);
    const SoundBuffer left = sound.createBuffer();
    const SoundBuffer right = sound.createBuffer();
    sound.loadBuffer(left, "p1_hey", 1);
    sound.loadBuffer(right, "p15_laugh", 1);
    sound.play(left, kPanLeft);
    sound.play(right, kPanRight);
    wait(1800);
    std::printf("Done.\n");
    return 0;
}
