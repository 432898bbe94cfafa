#pragma once
// The rules of the sound component that do not depend on a sound library:
// the pan law, which copy of a buffer a play uses, and which files count as
// PCM WAV. The SDL adapter applies them; tests check them directly.

#include <cstdint>
#include <functional>
#include <span>

namespace sanguo {

// Channel volumes 0..255 of a pan: the channel away from the pan's side is
// attenuated by |pan| hundredths of a decibel, the near one stays full.
// A pan beyond -10000..10000 counts as the end it passes.
struct ChannelVolumes {
    std::uint8_t left = 255;
    std::uint8_t right = 255;
};
ChannelVolumes panToChannelVolumes(int pan);

// Clamps a pan into -10000..10000.
int clampPan(int pan);

// What a play request does to a buffer of `copies` copies whose turn is at
// `current`: which copy to start (-1: ignore the request), whether to stop and
// rewind it first, and whose turn it is afterwards. One copy ignores a play
// while it sounds; several use the current copy when it is silent, otherwise
// the next in turn, stopping that one first if it still sounds.
struct CopyChoice {
    int copy = -1;
    bool stopFirst = false;
    int nextCurrent = 0;
};
CopyChoice chooseCopy(int copies, int current, const std::function<bool(int copy)>& sounding);

// True when the bytes are a RIFF WAVE file whose format is PCM (format tag 1,
// or the extensible format with the PCM sub-format) with a data chunk.
bool isPcmWav(std::span<const std::uint8_t> bytes);

}  // namespace sanguo
