#include "platform/told_sound.h"

namespace sanguo {

void ToldSound::playSound(const std::string& name) {
    tell("♪ " + name);
    sound_.playSound(name);
}

// The buffers are the round playback's: the game tells each of its operations itself
// (GameClient::tellPlayback), with the step, the side and the pan.
void ToldSound::play(SoundBuffer buffer, int pan) { sound_.play(buffer, pan); }

bool ToldSound::open(const std::string& name) {
    tell("♫ " + name);
    return music_.open(name);
}

}  // namespace sanguo
