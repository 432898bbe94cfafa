#include "programs/bots/bot_options.h"

#include <charconv>

#include "bot/bot_names.h"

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
    "                        restart (default sanguo-bot.state)\n"
    "  --report FILE         write the closing figures of every bot there (JSON)\n"
    "  --grace S             when stopping, seconds to finish the battles under way\n"
    "                        (default 120)\n"
    "  --help                this text\n";

namespace {

template <class T>
bool readWhole(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && !text.empty();
}

}  // namespace

BotOptionsResult parseBotOptions(const std::vector<std::string>& arguments) {
    BotOptionsResult r;
    BotOptions& o = r.options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> value;
        if (const size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        auto take = [&]() -> std::optional<std::string> {
            if (value) return value;
            if (i + 1 < arguments.size()) return arguments[++i];
            return std::nullopt;
        };
        auto fail = [&](const std::string& why) {
            r.error = why;
            return r;
        };
        if (name == "--help") {
            o.help = true;
        } else if (name == "--challenge") {
            o.challenge = true;
        } else if (name == "--server" || name == "--name" || name == "--state-file" || name == "--report" ||
                   name == "--count" || name == "--seed" || name == "--minutes" || name == "--grace") {
            std::optional<std::string> v = take();
            if (!v) return fail(name + " needs a value");
            if (name == "--server") {
                o.server = *v;
            } else if (name == "--name") {
                o.prefix = *v;
            } else if (name == "--state-file") {
                o.stateFile = *v;
            } else if (name == "--report") {
                o.report = *v;
            } else if (name == "--count") {
                if (!readWhole(*v, o.count) || o.count < 1 || o.count > 999)
                    return fail("--count must be a number from 1 to 999");
            } else if (name == "--seed") {
                std::uint32_t seed = 0;
                if (!readWhole(*v, seed)) return fail("--seed must be a number from 0 to 4294967295");
                o.seed = seed;
            } else if (name == "--minutes") {
                if (!readWhole(*v, o.minutes) || o.minutes <= 0) return fail("--minutes must be a number above 0");
            } else {
                if (!readWhole(*v, o.graceSeconds) || o.graceSeconds < 0)
                    return fail("--grace must be a number of seconds, 0 or more");
            }
        } else {
            return fail("unknown option " + arguments[i]);
        }
    }
    if (o.help) return r;
    if (o.server.empty()) {
        r.error = "--server is needed";
        return r;
    }
    // Every nickname of the bots must be one a new game allows.
    if (!bot::botNickname(o.prefix, o.count) || !bot::botNickname(o.prefix, 1)) {
        r.error = "--name " + o.prefix + " with --count " + std::to_string(o.count) +
                  " makes nicknames a new game refuses (2 to 10 bytes with the mark 人机, no \"_\")";
        return r;
    }
    return r;
}

}  // namespace sanguo
