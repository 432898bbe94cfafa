#pragma once
// The command line of sanguo-bot.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sanguo {

struct BotOptions {
    std::string server;           // HOST or HOST:PORT, as a player types it
    int count = 1;                // bots, each its own connection
    std::string prefix = "练";    // nicknames: prefix + number + the mark "人机"
    std::optional<std::uint32_t> seed;  // fixed choices and battles; else from the clock
    bool challenge = false;       // also challenge free players
    double minutes = 0;           // stop after this long; 0: until SIGINT or SIGTERM
    std::string stateFile;        // the bots' passwords; empty: sanguo-bot.state in the state folder
    std::string report;           // where to write the closing figures (JSON); empty: none
    int graceSeconds = 120;       // time to finish the battles under way when stopping
    bool help = false;
    bool version = false;
};

// The options, or the reason they are refused.
struct BotOptionsResult {
    BotOptions options;
    std::string error;  // empty when the options are good
};

BotOptionsResult parseBotOptions(const std::vector<std::string>& arguments);

extern const char* const kBotUsage;

}  // namespace sanguo
