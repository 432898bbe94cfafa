#include "protocol/fields.h"

#include <limits>

#include "protocol/gbk.h"

namespace sanguo {

std::string padNumber(std::int64_t value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) >= width) return digits;
    return std::string(width - digits.size(), ' ') + digits;
}

std::string padText(std::string_view utf8, int width) {
    int used = gbkWidth(utf8).value_or(static_cast<int>(utf8.size()));
    std::string out;
    if (used < width) out.assign(width - used, ' ');
    out.append(utf8);
    return out;
}

std::int32_t readNumber(std::string_view text) {
    size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Digits before an optional decimal point; the fraction only truncates away.
    std::int64_t value = 0;
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (value < limit) value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::string_view trimSpaces(std::string_view text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool sameNickname(std::string_view a, std::string_view b) { return fieldS10(a) == fieldS10(b); }

}  // namespace sanguo
