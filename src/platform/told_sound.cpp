#include "platform/told_sound.h"

namespace sanguo {

void ToldSound::playSound(const std::string& name) {
    tell("♪ " + name);
    sound_.playSound(name);
}

void ToldSound::loadBuffer(SoundBuffer buffer, const std::string& name, int copies) {
    bufferNames_[buffer] = name;
    sound_.loadBuffer(buffer, name, copies);
}

void ToldSound::play(SoundBuffer buffer, int pan) {
    if (auto it = bufferNames_.find(buffer); it != bufferNames_.end()) tell("♪ " + it->second);
    sound_.play(buffer, pan);
}

void ToldSound::destroyBuffer(SoundBuffer buffer) {
    bufferNames_.erase(buffer);
    sound_.destroyBuffer(buffer);
}

bool ToldSound::open(const std::string& name) {
    tell("♫ " + name);
    return music_.open(name);
}

}  // namespace sanguo
