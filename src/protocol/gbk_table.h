#pragma once
// The game's GBK tables, made at build time from the system's GBK conversion
// (tools/make_gbk_table.cpp), so that every build, on every platform, reads and
// writes GBK exactly alike.

#include <cstddef>
#include <cstdint>

namespace sanguo::gbk_table {

// A double-byte character: a lead byte 0x81..0xFE, then a trail byte 0x40..0xFE.
constexpr unsigned kLeadFirst = 0x81, kLeadLast = 0xFE, kTrailFirst = 0x40, kTrailLast = 0xFE;
constexpr std::size_t kTrailCount = kTrailLast - kTrailFirst + 1;

// The character of each lead/trail pair, row by row of lead bytes; 0 where the
// pair is no GBK character.
extern const std::uint16_t kDoubleByteToUnicode[(kLeadLast - kLeadFirst + 1) * kTrailCount];

// The character a byte 0x80..0xFF stands for alone (never a lead byte); 0 where none.
extern const std::uint16_t kSingleHighByteToUnicode[0x80];

// Every character above ASCII that GBK can write, ascending, and how: a value
// below 0x100 is one byte, any other value two (lead byte high).
extern const std::uint16_t kWritableCodePoints[];
extern const std::uint16_t kWrittenAs[];
extern const std::size_t kWritableCount;

// Characters the conversion drops without a word when writing GBK (the Unicode
// language tags): a text holding them is written without them.
struct DroppedRange {
    std::uint32_t first;
    std::uint32_t last;
};
extern const DroppedRange kDropped[];
extern const std::size_t kDroppedCount;

}  // namespace sanguo::gbk_table
