#pragma once
// The names of practice opponents: PREFIX + number + the mark "人机", so that
// every player hears in the player list and the news whom he fights.

#include <optional>
#include <string>
#include <string_view>

namespace sanguo::bot {

// The mark at the end of every practice opponent's nickname.
inline constexpr std::string_view kBotMark = "人机";

// PREFIX + number + kBotMark when that is a nickname a new game allows
// (2 to 10 GBK bytes, no "_"); nothing otherwise.
std::optional<std::string> botNickname(std::string_view prefix, int number);

// Whether a nickname (as the player list shows it) carries the mark.
bool isBotNickname(std::string_view nickname);

}  // namespace sanguo::bot
