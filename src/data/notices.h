#pragma once
// The five notices a host can broadcast, numbered 1 to 5 on the wire ("26");
// host and player share them, so a notice number names the same text on both.

#include <array>
#include <string_view>

namespace sanguo {

const std::array<std::string_view, 5>& noticeTexts();

// The server's "11" text confirming a new access password: the player's
// program takes the password as kept when it comes.
inline constexpr std::string_view kPasswordSavedText = "密码设置成功！";

}  // namespace sanguo
