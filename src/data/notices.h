#pragma once
// The five notices a host can broadcast, numbered 1 to 5 on the wire ("26");
// host and player share them, so a notice number names the same text on both.

#include <array>
#include <string_view>

namespace sanguo {

const std::array<std::string_view, 5>& noticeTexts();

}  // namespace sanguo
