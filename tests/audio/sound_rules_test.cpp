#include "audio/sound_rules.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <vector>

using namespace sanguo;

TEST(PanLaw, FarChannelIsAttenuatedInHundredthsOfADecibel) {
    struct Case {
        int pan;
        int left, right;
    };
    const Case cases[] = {
        {-10000, 255, 0},   // full left: the right channel is silent
        {0, 255, 255},      // centre: equal
        {10000, 0, 255},    // full right
        {-2000, 255, 26},   // 20 dB: a tenth
        {600, 128, 255},    // 6 dB: about a half
        {-4000, 255, 3},    // 40 dB: a hundredth
        {-20000, 255, 0},   // beyond the end counts as the end
        {12345, 0, 255},
    };
    for (const Case& c : cases) {
        const ChannelVolumes v = panToChannelVolumes(c.pan);
        EXPECT_EQ(v.left, c.left) << c.pan;
        EXPECT_EQ(v.right, c.right) << c.pan;
    }
}

TEST(PanLaw, MovingRightNeverLoudensTheLeft) {
    int lastLeft = 256, lastRight = -1;
    for (int pan = -10000; pan <= 10000; pan += 400) {
        const ChannelVolumes v = panToChannelVolumes(pan);
        EXPECT_LE(v.left, lastLeft);
        EXPECT_GE(v.right, lastRight);
        lastLeft = v.left;
        lastRight = v.right;
    }
}

TEST(Copies, PlayRequestsFollowTheCopyRules) {
    struct Case {
        const char* what;
        int copies, current;
        std::set<int> sounding;
        int copy;
        bool stopFirst;
        int nextCurrent;
    };
    const Case cases[] = {
        {"one copy, silent: plays", 1, 0, {}, 0, false, 0},
        {"one copy, sounding: ignored", 1, 0, {0}, -1, false, 0},
        {"ten, current silent: current", 10, 3, {}, 3, false, 3},
        {"ten, current sounding: next", 10, 3, {3}, 4, false, 4},
        {"ten, next sounding too: rewound", 10, 3, {3, 4}, 4, true, 4},
        {"ten, the turn wraps around", 10, 9, {9}, 0, false, 0},
        {"ten, all sounding: the oldest is rewound", 10, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, true, 0},
        {"no copies: nothing", 0, 0, {}, -1, false, 0},
    };
    for (const Case& c : cases) {
        const CopyChoice r = chooseCopy(c.copies, c.current, [&](int k) { return c.sounding.count(k) > 0; });
        EXPECT_EQ(r.copy, c.copy) << c.what;
        EXPECT_EQ(r.stopFirst, c.stopFirst) << c.what;
        EXPECT_EQ(r.nextCurrent, c.nextCurrent) << c.what;
    }
}

TEST(Copies, TenQuickPlaysUseTenCopiesThenTheFirstAgain) {
    std::set<int> sounding;
    int current = 0;
    std::vector<int> used;
    for (int k = 0; k < 11; ++k) {
        const CopyChoice r = chooseCopy(10, current, [&](int c) { return sounding.count(c) > 0; });
        used.push_back(r.copy);
        sounding.insert(r.copy);
        current = r.nextCurrent;
    }
    EXPECT_EQ(used, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
}

namespace {

std::vector<std::uint8_t> wav(std::uint16_t formatTag, std::uint16_t bits = 16, std::uint32_t fmtSize = 16,
                              std::uint16_t subFormat = 1) {
    std::vector<std::uint8_t> b;
    auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t[i])); };
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i))); };
    auto u16 = [&](std::uint16_t v) { b.push_back(v & 0xFF); b.push_back(v >> 8); };
    tag("RIFF");
    u32(0);
    tag("WAVE");
    tag("LIST");  // an unrelated chunk first
    u32(3);
    b.insert(b.end(), {'a', 'b', 'c', 0});  // odd size: one pad byte
    tag("fmt ");
    u32(fmtSize);
    u16(formatTag);
    u16(1);
    u32(22050);
    u32(44100);
    u16(2);
    u16(bits);
    if (fmtSize >= 40) {
        u16(22);
        u16(bits);
        u32(4);
        u16(subFormat);
        for (int i = 0; i < 14; ++i) b.push_back(0);
    }
    tag("data");
    u32(4);
    u32(0);
    return b;
}

}  // namespace

TEST(PcmWav, OnlyPcmWaveFilesCount) {
    EXPECT_TRUE(isPcmWav(wav(1)));
    EXPECT_TRUE(isPcmWav(wav(1, 8)));
    EXPECT_TRUE(isPcmWav(wav(0xFFFE, 16, 40, 1)));
    EXPECT_FALSE(isPcmWav(wav(0xFFFE, 16, 40, 3)));  // extensible float
    EXPECT_FALSE(isPcmWav(wav(3, 32)));               // float
    EXPECT_FALSE(isPcmWav(wav(2, 4)));                // ADPCM
    EXPECT_FALSE(isPcmWav(wav(0x55)));                // MP3 inside a WAV
    auto noData = wav(1);
    noData.resize(noData.size() - 12);
    EXPECT_FALSE(isPcmWav(noData));
    auto notRiff = wav(1);
    std::memcpy(notRiff.data(), "RIFX", 4);
    EXPECT_FALSE(isPcmWav(notRiff));
    EXPECT_FALSE(isPcmWav({}));
    const std::array<std::uint8_t, 4> id3 = {'I', 'D', '3', 4};
    EXPECT_FALSE(isPcmWav(id3));
}
