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
    const char* p = text.data();
    const char* const end = p + text.size();
    // ' ', or one of '\t' '\n' '\v' '\f' '\r' (9 to 13)
    while (p != end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // Digits before an optional decimal point; the fraction only truncates away.
    std::int64_t value = 0;
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; p != end && *p >= '0' && *p <= '9'; ++p) {
        if (value < limit) value = value * 10 + (*p - '0');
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
