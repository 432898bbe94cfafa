/*
 * Builds and recognises practice opponents' nicknames; width is counted in GBK bytes, so the
 * two-character mark takes four and leaves at most six for prefix and number.
 */
#include "bot/bot_names.h"

#include "protocol/gbk.h"

namespace sanguo::bot {

std::optional<std::string> botNickname(std::string_view prefix, int number) {
    if (number < 0) return std::nullopt;
    std::string name = std::string(prefix) + std::to_string(number) + std::string(kBotMark);
    const int width = gbkWidth(name).value_or(-1);
    if (width < 2 || width > 10 || name.find('_') != std::string::npos) return std::nullopt;
    return name;
}

bool isBotNickname(std::string_view nickname) { return nickname.ends_with(kBotMark); }

}  // namespace sanguo::bot
