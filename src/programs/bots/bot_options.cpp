/*
 * Turns the arguments of sanguo-bot into a BotOptions value or one line saying why they are
 * refused. Each option gets a handler that writes straight into the result and returns an empty
 * string to accept or a message to refuse. The command line reader runs those handlers, and
 * afterwards come the checks that need several options together. The options may be used only when
 * the error is empty.
 */
#include "programs/bots/bot_options.h"

#include "bot/bot_names.h"
#include "kit/command_line.h"

namespace sanguo {

const char* const kBotUsage =
    "Usage: sanguo-bot --server HOST[:PORT] [--count N] [--name PREFIX] [--seed N]\n"
    "                  [--challenge] [--minutes M] [--state-file FILE] [--report FILE]\n"
    "\n"
    "Practice opponents for a 三国Zorv battlefield: N players named PREFIX + a number\n"
    "+ 人机, each with its own connection, played by rules instead of keys.\n"
    "\n"
    "  --server HOST[:PORT]  the battlefield (port 19820 when none is given)\n"
    "  --count N             how many bots, 1 to 999 (default 1)\n"
    "  --name PREFIX         the start of every bot's nickname (default 练)\n"
    "  --seed N              fixed choices and battles (default: from the clock)\n"
    "  --challenge           also challenge free players (without: only accept)\n"
    "  --minutes M           stop after M minutes (default: until SIGINT or SIGTERM)\n"
    "  --state-file FILE     the bots' passwords, to continue their games after a\n"
    "                        restart, readable by their owner only\n"
    "                        (default ~/.local/state/sanguo/sanguo-bot.state)\n"
    "  --report FILE         write the closing figures of every bot there (JSON)\n"
    "  --grace S             when stopping, seconds to finish the battles under way\n"
    "                        (default 120)\n"
    "  --help                this text\n"
    "  --version             the game's version\n";

BotOptionsResult parseBotOptions(const std::vector<std::string>& arguments) {
    BotOptionsResult r;
    BotOptions& o = r.options;
    // Makes a handler that accepts whatever text it gets. It holds a reference to a field of r,
    // which is good because the handlers run inside line.read() below, while r is alive.
    auto text = [](std::string& target) {
        return [&target](const std::string& value) {
            target = value;
            return std::string();
        };
    };
    auto refuse = [](bool good, const char* why) { return good ? std::string() : std::string(why); };
    kit::CommandLine line("sanguo-bot", kBotUsage);
    line.flag("--challenge", o.challenge)
        .option("--server", text(o.server))
        .option("--name", text(o.prefix))
        .option("--state-file", text(o.stateFile))
        .option("--report", text(o.report))
        .option("--count",
                [&](const std::string& v) {
                    // The number is stored before its range is tested, so 1000 is refused but
                    // stays in o.count. Callers must look at the error first.
                    return refuse(kit::readWhole(v, o.count) && o.count >= 1 && o.count <= 999,
                                  "--count must be a number from 1 to 999");
                })
        .option("--seed",
                [&](const std::string& v) {
                    // Read into a local first, so that o.seed stays unset on a bad number. An
                    // explicit 0 is a fixed seed, different from no seed.
                    std::uint32_t seed = 0;
                    const bool good = kit::readWhole(v, seed);
                    if (good) o.seed = seed;
                    return refuse(good, "--seed must be a number from 0 to 4294967295");
                })
        .option("--minutes",
                [&](const std::string& v) {
                    // Zero is refused because in BotOptions it means running without a time limit.
                    return refuse(kit::readNumber(v, o.minutes) && o.minutes > 0, "--minutes must be a number above 0");
                })
        .option("--grace", [&](const std::string& v) {
            return refuse(kit::readWhole(v, o.graceSeconds) && o.graceSeconds >= 0,
                          "--grace must be a number of seconds, 0 or more");
        });
    const kit::CommandLine::Outcome outcome = line.read(arguments);
    o.help = outcome.help;
    o.version = outcome.version;
    if (!outcome.error.empty()) {
        r.error = outcome.error;
        return r;
    }
    // Leaves before the server check, so --help works without --server.
    if (o.help || o.version) return r;
    if (o.server.empty()) {
        r.error = "--server is needed";
        return r;
    }
    // Every nickname of the bots must be one a new game allows.
    if (!bot::botNickname(o.prefix, o.count) || !bot::botNickname(o.prefix, 1)) {
        // The test takes the highest number, which has the most digits, and number 1, which has
        // the fewest: with --count 120, three digits and one.
        r.error = "--name " + o.prefix + " with --count " + std::to_string(o.count) +
                  " makes nicknames a new game refuses (2 to 10 bytes with the mark 人机, no \"_\")";
        return r;
    }
    return r;
}

}  // namespace sanguo
