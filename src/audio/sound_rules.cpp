#include "audio/sound_rules.h"

#include <algorithm>
#include <cmath>

#include "ports/sound.h"

namespace sanguo {

int clampPan(int pan) {
    return std::clamp(pan, kPanLeft, kPanRight);
}

ChannelVolumes panToChannelVolumes(int pan) {
    pan = clampPan(pan);
    // -10000 hundredths of a dB is a factor of 10^-5: below one step of 255.
    const double attenuated = 255.0 * std::pow(10.0, -std::abs(pan) / 2000.0);
    const auto far = static_cast<std::uint8_t>(std::lround(attenuated));
    ChannelVolumes v;
    if (pan < 0) v.right = far;
    if (pan > 0) v.left = far;
    return v;
}

CopyChoice chooseCopy(int copies, int current, const std::function<bool(int copy)>& sounding) {
    CopyChoice c;
    if (copies <= 0) return c;
    current = (current >= 0 && current < copies) ? current : 0;
    c.nextCurrent = current;
    if (!sounding(current)) {
        c.copy = current;
        return c;
    }
    if (copies == 1) return c;  // still sounding: the request is ignored
    const int next = (current + 1) % copies;
    c.copy = next;
    c.stopFirst = sounding(next);
    c.nextCurrent = next;
    return c;
}

namespace {

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}
std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
bool tagIs(std::span<const std::uint8_t> b, std::size_t at, const char* tag) {
    return std::equal(tag, tag + 4, b.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

bool isPcmWav(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 12 || !tagIs(bytes, 0, "RIFF") || !tagIs(bytes, 8, "WAVE")) return false;
    bool pcm = false, sawFormat = false;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t size = le32(bytes, at + 4);
        const std::size_t body = at + 8;
        if (tagIs(bytes, at, "fmt ")) {
            if (size < 16 || body + size > bytes.size()) return false;
            const std::uint16_t tag = le16(bytes, body);
            const std::uint16_t bits = le16(bytes, body + 14);
            const std::uint16_t channels = le16(bytes, body + 2);
            if (tag == 0xFFFE) {
                // Extensible: the sub-format GUID starts with the plain format tag.
                pcm = size >= 40 && le16(bytes, body + 24) == 1;
            } else {
                pcm = tag == 1;
            }
            pcm = pcm && channels >= 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            sawFormat = true;
        } else if (tagIs(bytes, at, "data")) {
            return sawFormat && pcm;
        }
        if (size > bytes.size()) return false;
        at = body + size + (size & 1);
    }
    return false;
}

}  // namespace sanguo
