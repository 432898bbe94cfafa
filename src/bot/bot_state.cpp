/*
 * Turns the bots' passwords into text and back, one pair a line. Pairs come out in nickname order,
 * as the map keeps them.
 */
#include "bot/bot_state.h"

namespace sanguo::bot {

BotPasswords parseBotState(std::string_view text) {
    BotPasswords out;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos || tab == 0 || tab + 1 == line.size()) continue;
        // Only the first TAB splits the line, so later ones stay in the password. A nickname
        // listed twice keeps its last password.
        out[std::string(line.substr(0, tab))] = std::string(line.substr(tab + 1));
    }
    return out;
}

std::string formatBotState(const BotPasswords& passwords) {
    std::string out;
    for (const auto& [nickname, password] : passwords) out += nickname + "\t" + password + "\n";
    return out;
}

}  // namespace sanguo::bot
