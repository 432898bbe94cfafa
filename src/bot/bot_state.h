#pragma once
// The practice opponents' own file: each bot's nickname and access password,
// one "nickname TAB password" a line, so a restarted bot continues its game
// and gets its army back.

#include <map>
#include <string>
#include <string_view>

namespace sanguo::bot {

using BotPasswords = std::map<std::string, std::string>;  // nickname -> password

// Lines without a TAB, or with an empty side, are skipped.
BotPasswords parseBotState(std::string_view text);
std::string formatBotState(const BotPasswords& passwords);

}  // namespace sanguo::bot
