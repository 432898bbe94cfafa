// Writes the game's GBK tables as a C++ source, read from the system's own GBK
// conversion (iconv) at build time. Every build of the game, on every platform,
// then converts texts with these same tables, so every build accepts exactly the
// same nicknames and reads the same bytes the same way.
//
//   make_gbk_table OUT.cpp
//
// Refuses (exit 1, with the reason) when the system's conversion does something
// the tables cannot hold, rather than writing tables that would differ from it.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iconv.h>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr unsigned kLeadFirst = 0x81, kLeadLast = 0xFE, kTrailFirst = 0x40, kTrailLast = 0xFE;

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "make_gbk_table: %s\n", why.c_str());
    std::exit(1);
}

// One whole conversion; empty when the converter refuses any of it.
std::optional<std::string> convert(iconv_t cd, const std::string& in) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(in.size() * 4 + 8, '\0');
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) return std::nullopt;
    if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

std::string utf32(char32_t c) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((c >> (8 * i)) & 0xFF);
    return s;
}

// The code points of a UTF-32LE text.
std::vector<char32_t> points(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i + 3 < s.size(); i += 4) {
        char32_t c = 0;
        for (int b = 3; b >= 0; --b) c = (c << 8) | static_cast<unsigned char>(s[i + b]);
        out.push_back(c);
    }
    return out;
}

std::string hex(unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) fail("usage: make_gbk_table OUT.cpp");
    iconv_t decode = iconv_open("UTF-32LE", "GBK");
    iconv_t encode = iconv_open("GBK", "UTF-32LE");
    if (decode == reinterpret_cast<iconv_t>(-1) || encode == reinterpret_cast<iconv_t>(-1))
        fail("this system cannot convert GBK");

    // GBK to Unicode: plain ASCII as itself, a high byte that reads alone (never
    // a lead byte), and every double-byte character inside the lead and trail
    // ranges, one BMP code point each.
    std::vector<std::uint16_t> singleTable(0x80, 0);
    for (unsigned b = 0; b < 0x100; ++b) {
        auto got = convert(decode, std::string(1, static_cast<char>(b)));
        if (b < 0x80 && (!got || points(*got) != std::vector<char32_t>{b})) fail("ASCII byte " + hex(b) + " is not itself");
        if (b < 0x80 || !got) continue;
        auto cps = points(*got);
        if (b >= kLeadFirst && b <= kLeadLast) fail("the lead byte " + hex(b) + " reads alone");
        if (cps.size() != 1 || cps[0] == 0 || cps[0] > 0xFFFF) fail("the byte " + hex(b) + " does not read as one BMP character");
        singleTable[b - 0x80] = static_cast<std::uint16_t>(cps[0]);
    }
    std::vector<std::uint16_t> decodeTable((kLeadLast - kLeadFirst + 1) * (kTrailLast - kTrailFirst + 1), 0);
    for (unsigned lead = 0x80; lead < 0x100; ++lead) {
        if (singleTable[lead - 0x80]) continue;
        for (unsigned trail = 0; trail < 0x100; ++trail) {
            std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            auto got = convert(decode, pair);
            if (!got) continue;
            const bool inRange = lead >= kLeadFirst && lead <= kLeadLast && trail >= kTrailFirst && trail <= kTrailLast;
            auto cps = points(*got);
            if (!inRange) fail("the pair " + hex(lead << 8 | trail) + " reads outside the lead and trail ranges");
            if (cps.size() != 1 || cps[0] == 0 || cps[0] > 0xFFFF || (cps[0] >= 0xD800 && cps[0] <= 0xDFFF))
                fail("the pair " + hex(lead << 8 | trail) + " does not read as one BMP character");
            decodeTable[(lead - kLeadFirst) * (kTrailLast - kTrailFirst + 1) + (trail - kTrailFirst)] =
                static_cast<std::uint16_t>(cps[0]);
        }
    }

    // Unicode to GBK: every code point GBK can write, as one or two bytes, and
    // the ranges the conversion drops without a word.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> encodeTable;
    std::vector<std::pair<char32_t, char32_t>> dropped;
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        auto got = convert(encode, utf32(c));
        if (!got) continue;
        if (got->empty()) {  // the conversion drops it (the language tags)
            if (!dropped.empty() && dropped.back().second + 1 == c)
                dropped.back().second = c;
            else
                dropped.emplace_back(c, c);
            continue;
        }
        if (c > 0xFFFF) fail("a character beyond the BMP, " + hex(c) + ", is written");
        if (got->size() == 2) {
            encodeTable.emplace_back(static_cast<std::uint16_t>(c),
                                     static_cast<std::uint16_t>(static_cast<unsigned char>((*got)[0]) << 8 |
                                                                static_cast<unsigned char>((*got)[1])));
        } else if (got->size() == 1 && static_cast<unsigned char>((*got)[0]) >= 0x80) {
            encodeTable.emplace_back(static_cast<std::uint16_t>(c), static_cast<unsigned char>((*got)[0]));
        } else {
            fail("the character " + hex(c) + " is written as " + std::to_string(got->size()) + " bytes");
        }
    }
    for (char32_t c = 0; c < 0x80; ++c) {
        auto got = convert(encode, utf32(c));
        if (!got || *got != std::string(1, static_cast<char>(c))) fail("ASCII " + hex(c) + " is not written as itself");
    }
    if (encodeTable.empty()) fail("no character is written");

    std::ofstream out(argv[1]);
    out << "// Made at build time by tools/make_gbk_table.cpp from the system's GBK conversion.\n"
           "// Do not edit: it is made again by every build.\n\n"
           "#include \"protocol/gbk_table.h\"\n\nnamespace sanguo::gbk_table {\n\n"
           "const std::uint16_t kDoubleByteToUnicode["
        << decodeTable.size() << "] = {";
    auto separator = [](size_t i) { return i == 0 ? "\n" : i % 16 ? "," : ",\n"; };
    for (size_t i = 0; i < decodeTable.size(); ++i) out << separator(i) << decodeTable[i];
    out << "};\n\nconst std::uint16_t kSingleHighByteToUnicode[" << singleTable.size() << "] = {";
    for (size_t i = 0; i < singleTable.size(); ++i) out << separator(i) << singleTable[i];
    out << "};\n\nconst std::uint16_t kWritableCodePoints[" << encodeTable.size() << "] = {";
    for (size_t i = 0; i < encodeTable.size(); ++i) out << separator(i) << encodeTable[i].first;
    out << "};\n\nconst std::uint16_t kWrittenAs[" << encodeTable.size() << "] = {";
    for (size_t i = 0; i < encodeTable.size(); ++i) out << separator(i) << encodeTable[i].second;
    out << "};\n\nconst std::size_t kWritableCount = " << encodeTable.size() << ";\n\n";
    out << "const DroppedRange kDropped[" << std::max<size_t>(dropped.size(), 1) << "] = {";
    for (size_t i = 0; i < dropped.size(); ++i) out << (i ? ", " : "") << "{" << hex(dropped[i].first) << ", " << hex(dropped[i].second) << "}";
    if (dropped.empty()) out << "{1, 0}";
    out << "};\n\nconst std::size_t kDroppedCount = " << dropped.size() << ";\n\n}  // namespace sanguo::gbk_table\n";
    out.close();
    if (!out) fail(std::string("cannot write ") + argv[1]);
    return 0;
}
