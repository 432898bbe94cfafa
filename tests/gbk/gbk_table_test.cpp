// The tables every build converts with, held against the system's iconv: every
// character either way, every short byte sequence, and mixed texts.

#include <gtest/gtest.h>

#include <iconv.h>

#include <optional>
#include <random>
#include <string>

#include "protocol/gbk.h"

using namespace sanguo;

namespace {

// The system's own conversion of a whole text; empty when it refuses it.
class Iconv {
public:
    // iconv_open takes the target encoding first, and the constructor keeps that order.
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() { iconv_close(cd_); }
    // Not copyable, because two objects holding the same descriptor would both close it.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    std::optional<std::string> operator()(std::string_view in) const {
        // Returns the shared descriptor to its initial state, so that a text refused earlier
        // cannot affect this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // Sized so that the output does not run out of room for these encodings; a failure below
        // then means that the input was refused.
        std::string out(in.size() * 4 + 8, '\0');
        char* inPtr = const_cast<char*>(in.data());
        size_t inLeft = in.size();
        char* outPtr = out.data();
        size_t outLeft = out.size();
        // Invalid input and a sequence cut off at the end both come back as -1, and no partial
        // result is handed out.
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) return std::nullopt;
        // A call without input writes out whatever the converter still holds back.
        if (iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) return std::nullopt;
        // Cuts the unused tail: three input bytes get a buffer of 20, and if 18 are left over the
        // result has two bytes.
        out.resize(out.size() - outLeft);
        return out;
    }

private:
    iconv_t cd_;
};

const Iconv& systemToGbk() {
    // Opened on first use and then shared, as the tests convert far more than a million texts.
    static const Iconv c("GBK", "UTF-8");
    return c;
}
const Iconv& systemFromGbk() {
    static const Iconv c("UTF-8", "GBK");
    return c;
}

// Encodes a code point without checking it, so a surrogate comes out as three bytes that are not
// valid UTF-8; the mixed texts can contain such bytes.
std::string utf8(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+5218, for example, splits into 5, 08 and 18 (hex) and becomes E5 88 98.
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

std::string hexOf(std::string_view bytes) {
    std::string out;
    char buf[4];
    // Reading the bytes as unsigned keeps values from 0x80 up at two hex digits, which with the
    // space and the terminator fill buf exactly.
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    return out;
}

}  // namespace

TEST(GbkTable, EveryCharacterIsWrittenAsTheSystemWritesIt) {
    int written = 0;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // Surrogates are not characters; their encoded form is covered by the byte sequence test.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const std::string text = utf8(cp);
        const auto ours = toGbk(text);
        // Compares optionals, so a character must be refused by both or written with the same
        // bytes by both.
        ASSERT_EQ(ours, systemToGbk()(text)) << "U+" << std::hex << static_cast<unsigned>(cp);
        if (ours && cp >= 0x80 && !ours->empty()) ++written;
    }
    EXPECT_GT(written, 20000);  // the tables are really there: GBK writes some 21,000 characters
}

TEST(GbkTable, EveryWrittenCharacterReadsBackAsTheSystemReadsIt) {
    for (char32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
        const auto gbk = systemToGbk()(utf8(cp));
        // Characters that GBK cannot write have nothing to read back.
        if (!gbk || gbk->empty()) continue;
        ASSERT_EQ(fromGbk(*gbk), systemFromGbk()(*gbk)) << "U+" << std::hex << static_cast<unsigned>(cp);
        // The full round trip: the bytes, read as text and written again, must be the same bytes.
        ASSERT_EQ(toGbk(*fromGbk(*gbk)), gbk) << "U+" << std::hex << static_cast<unsigned>(cp);
    }
}

// Covers all 256 single bytes and all 65,536 pairs, including a lead byte with nothing after it
// and pairs that are no character.
TEST(GbkTable, EveryByteAndEveryPairOfBytesReadsAsTheSystemReadsIt) {
    for (unsigned a = 0; a < 0x100; ++a) {
        const std::string one(1, static_cast<char>(a));
        ASSERT_EQ(fromGbk(one), systemFromGbk()(one)) << hexOf(one);
        for (unsigned b = 0; b < 0x100; ++b) {
            const std::string two{static_cast<char>(a), static_cast<char>(b)};
            ASSERT_EQ(fromGbk(two), systemFromGbk()(two)) << hexOf(two);
        }
    }
}

// Broken UTF-8 (overlong forms, surrogates, cut sequences, stray continuation
// bytes) is refused exactly where the system refuses it.
TEST(GbkTable, EveryShortByteSequenceIsWrittenOrRefusedAsTheSystemDoes) {
    for (unsigned a = 0x80; a < 0x100; ++a) {
        for (unsigned b = 0; b < 0x100; ++b) {
            const std::string two{static_cast<char>(a), static_cast<char>(b)};
            ASSERT_EQ(toGbk(two), systemToGbk()(two)) << hexOf(two);
            // Only E0 to F4 can start a UTF-8 sequence of three or four bytes; the other first
            // bytes are done after two.
            if (a < 0xE0 || a > 0xF4) continue;
            // Samples instead of all 256 values. 7F and 80, and BF and C0, lie on either side of
            // the limits of the continuation bytes, 80 to BF.
            for (unsigned c : {0x00u, 0x41u, 0x7Fu, 0x80u, 0x9Fu, 0xA0u, 0xBFu, 0xC0u, 0xFFu}) {
                std::string three = two + static_cast<char>(c);
                ASSERT_EQ(toGbk(three), systemToGbk()(three)) << hexOf(three);
                for (unsigned d : {0x41u, 0x80u, 0xBFu, 0xC0u}) {
                    const std::string four = three + static_cast<char>(d);
                    ASSERT_EQ(toGbk(four), systemToGbk()(four)) << hexOf(four);
                }
            }
        }
    }
}

TEST(GbkTable, MixedTextsConvertAsTheSystemConvertsThem) {
    // A fixed seed, so a failing text comes up again on the next run.
    std::mt19937 random(20);
    std::uniform_int_distribution<int> length(1, 12), byte(0, 255), kind(0, 4);
    std::uniform_int_distribution<char32_t> bmp(0x80, 0xFFFF), any(0x80, 0x10FFFF);
    for (int n = 0; n < 20000; ++n) {
        std::string bytes, text;
        for (int i = length(random); i > 0; --i) {
            bytes += static_cast<char>(byte(random));
            // Kinds 3 and 4 both fall to the default, so about two in five pieces are drawn from
            // U+0080 to U+FFFF, where GBK's characters lie.
            switch (kind(random)) {
                case 0: text += static_cast<char>(byte(random) & 0x7F); break;
                case 1: text += static_cast<char>(byte(random)); break;  // maybe broken UTF-8
                case 2: text += utf8(any(random)); break;
                default: text += utf8(bmp(random)); break;
            }
        }
        ASSERT_EQ(fromGbk(bytes), systemFromGbk()(bytes)) << hexOf(bytes);
        ASSERT_EQ(toGbk(text), systemToGbk()(text)) << hexOf(text);
    }
}
