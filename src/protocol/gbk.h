#pragma once
// Texts live in memory as UTF-8; on the wire and for every width rule they are GBK.

#include <optional>
#include <string>
#include <string_view>

namespace sanguo {

// UTF-8 to GBK. Empty when the text holds a character GBK cannot write (or is
// not valid UTF-8): such a text is refused whole, never sent half-converted.
std::optional<std::string> toGbk(std::string_view utf8);

// GBK to UTF-8. Empty when the bytes are not valid GBK (a cut double-byte
// character, stray bytes from a broken peer).
std::optional<std::string> fromGbk(std::string_view gbk);

// Width of a UTF-8 text in GBK bytes (a Chinese character counts 2), or empty
// when GBK cannot hold the text.
std::optional<int> gbkWidth(std::string_view utf8);

// True when the text is plain ASCII, which reads the same in UTF-8 and GBK.
bool isAscii(std::string_view text);

// True when every character of the text can be written in GBK.
bool fitsGbk(std::string_view utf8);

// GBK to UTF-8 that never fails: every byte that does not begin a valid GBK
// character reads as "?". Used on bytes from the network, where a broken peer
// must yield a harmless text rather than an error.
std::string fromGbkLossy(std::string_view gbk);

// UTF-8 to GBK that never fails: a character GBK cannot write, or a broken
// UTF-8 sequence, becomes "?".
std::string toGbkLossy(std::string_view utf8);

}  // namespace sanguo
