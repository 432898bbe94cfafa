#pragma once
// The fixed-width fields of the game's messages and the lenient number reader.
//
//   N3, N5, N6, N8  a decimal number right-aligned in that many bytes ("%6d")
//   S10             a text right-aligned in 10 GBK bytes ("%10s")
//   I               an unpadded decimal number, "-" in front when negative
//   T               unpadded text running to the end of the message
//
// Widths are counted on the GBK form of a text; padding never cuts a value
// that is longer than its field.

#include <cstdint>
#include <string>
#include <string_view>

namespace sanguo {

// "%<width>d": the number right-aligned in width bytes, padded with spaces.
std::string padNumber(std::int64_t value, int width);
inline std::string fieldN3(std::int64_t v) { return padNumber(v, 3); }
inline std::string fieldN5(std::int64_t v) { return padNumber(v, 5); }
inline std::string fieldN6(std::int64_t v) { return padNumber(v, 6); }
inline std::string fieldN8(std::int64_t v) { return padNumber(v, 8); }
inline std::string fieldI(std::int64_t v) { return std::to_string(v); }

// "%<width>s" on GBK bytes: spaces in front of a UTF-8 text until its GBK form
// is width bytes wide. A text GBK cannot hold is measured by its UTF-8 bytes.
std::string padText(std::string_view utf8, int width);
inline std::string fieldS10(std::string_view utf8) { return padText(utf8, 10); }

// Reads a number the way the game reads every numeric field it receives:
// leading white space skipped, an optional sign, digits with an optional
// decimal part, anything after ignored, no digits read as 0, the value
// truncated toward zero. Values beyond 32 bits saturate.
std::int32_t readNumber(std::string_view text);

// The text without spaces at either end.
std::string_view trimSpaces(std::string_view text);

// Two nicknames are the same player when they read alike right-aligned in 10 bytes.
bool sameNickname(std::string_view a, std::string_view b);

}  // namespace sanguo
