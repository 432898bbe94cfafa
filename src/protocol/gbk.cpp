#include "protocol/gbk.h"

#include <algorithm>
#include <cstdint>

#include "protocol/gbk_table.h"

namespace sanguo {
namespace {

using namespace gbk_table;

// The next character of a UTF-8 text, strictly (no overlong form, no
// surrogate, nothing past U+10FFFF); empty when the bytes there are no character.
std::optional<char32_t> nextCodePoint(std::string_view utf8, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(utf8[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    size_t len = 0;
    char32_t cp = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3, cp = c & 0x0F;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4, cp = c & 0x07;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return std::nullopt;
    }
    if (i + len > utf8.size()) return std::nullopt;
    for (size_t k = 1; k < len; ++k) {
        const unsigned char b = byte(i + k);
        if (k == 1 ? (b < low || b > high) : (b & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (b & 0x3F);
    }
    i += len;
    return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {  // the tables hold nothing beyond the BMP
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool dropped(char32_t cp) {
    return std::any_of(kDropped, kDropped + kDroppedCount,
                       [cp](const DroppedRange& r) { return cp >= r.first && cp <= r.last; });
}

// One character above ASCII written in GBK; false when GBK cannot write it.
bool appendGbk(std::string& out, char32_t cp) {
    if (dropped(cp)) return true;
    if (cp > 0xFFFF) return false;
    const std::uint16_t* end = kWritableCodePoints + kWritableCount;
    const std::uint16_t* at = std::lower_bound(kWritableCodePoints, end, static_cast<std::uint16_t>(cp));
    if (at == end || *at != cp) return false;
    const std::uint16_t code = kWrittenAs[at - kWritableCodePoints];
    if (code >= 0x100) out.push_back(static_cast<char>(code >> 8));
    out.push_back(static_cast<char>(code & 0xFF));
    return true;
}

std::optional<std::string> convertToGbk(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        auto cp = nextCodePoint(utf8, i);
        if (!cp) return std::nullopt;
        if (*cp < 0x80)
            out.push_back(static_cast<char>(*cp));
        else if (!appendGbk(out, *cp))
            return std::nullopt;
    }
    return out;
}

std::optional<std::string> convertFromGbk(std::string_view gbk) {
    std::string out;
    out.reserve(gbk.size() * 3 / 2);
    size_t i = 0;
    while (i < gbk.size()) {
        const unsigned char c = static_cast<unsigned char>(gbk[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
        } else if (std::uint16_t single = kSingleHighByteToUnicode[c - 0x80]) {
            appendUtf8(out, single);
            ++i;
        } else {
            if (c < kLeadFirst || c > kLeadLast || i + 1 >= gbk.size()) return std::nullopt;
            const unsigned char t = static_cast<unsigned char>(gbk[i + 1]);
            if (t < kTrailFirst || t > kTrailLast) return std::nullopt;
            const std::uint16_t cp = kDoubleByteToUnicode[(c - kLeadFirst) * kTrailCount + (t - kTrailFirst)];
            if (cp == 0) return std::nullopt;
            appendUtf8(out, cp);
            i += 2;
        }
    }
    return out;
}

}  // namespace

bool isAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

std::optional<std::string> toGbk(std::string_view utf8) {
    if (isAscii(utf8)) return std::string(utf8);
    return convertToGbk(utf8);
}

std::optional<std::string> fromGbk(std::string_view gbk) {
    if (isAscii(gbk)) return std::string(gbk);
    return convertFromGbk(gbk);
}

std::optional<int> gbkWidth(std::string_view utf8) {
    if (isAscii(utf8)) return static_cast<int>(utf8.size());
    auto gbk = toGbk(utf8);
    if (!gbk) return std::nullopt;
    return static_cast<int>(gbk->size());
}

bool fitsGbk(std::string_view utf8) { return gbkWidth(utf8).has_value(); }

std::string fromGbkLossy(std::string_view gbk) {
    if (auto whole = fromGbk(gbk)) return *whole;
    std::string out;
    size_t i = 0;
    while (i < gbk.size()) {
        unsigned char c = static_cast<unsigned char>(gbk[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        if (i + 1 < gbk.size()) {
            if (auto pair = fromGbk(gbk.substr(i, 2))) {
                out += *pair;
                i += 2;
                continue;
            }
        }
        out.push_back('?');
        ++i;
    }
    return out;
}

std::string toGbkLossy(std::string_view utf8) {
    if (auto whole = toGbk(utf8)) return *whole;
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > utf8.size()) {
            out.push_back('?');
            ++i;
            continue;
        }
        if (auto one = toGbk(utf8.substr(i, len))) {
            out += *one;
            i += len;
        } else {
            out.push_back('?');
            ++i;
            // skip the continuation bytes of a character GBK cannot write
            while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
        }
    }
    return out;
}

}  // namespace sanguo
