#pragma once
// A line of a settings file or a typed address, without the blanks, tabs and line ends around it.

#include <string_view>

namespace sanguo {

inline std::string_view trimmed(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace sanguo
