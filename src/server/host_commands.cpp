#include "server/host_commands.h"

#include <array>
#include <cstdio>

#include "protocol/fields.h"
#include "server/battlefield_server.h"

namespace sanguo {
namespace {

using Result = HostCommandResult;

Result logged(std::string line, Result::Stop stop = Result::Stop::No) {
    Result r;
    r.stop = stop;
    r.log = std::move(line);
    return r;
}

Result notice(BattlefieldServer& server, std::string_view argument) {
    const std::string_view digits = trimSpaces(argument);
    const int k = readNumber(digits);
    const bool whole = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    if (!whole || k < 1 || k > 5) return logged("notice: the notice number must be 1 to 5");
    // A notice that goes out is logged by the server itself.
    const NoticeOutcome outcome = server.broadcastNotice(k);
    const std::string which = "notice " + std::to_string(k);
    switch (outcome.kind) {
        case NoticeOutcome::Sent: return {};
        case NoticeOutcome::Busy: return logged(which + " not sent: busy, the last notice went out less than 5 seconds ago");
        case NoticeOutcome::Refused: return logged(which + " refused: " + outcome.text);
        case NoticeOutcome::NoSuchNotice: break;
    }
    return logged("notice: the notice number must be 1 to 5");
}

Result news(BattlefieldServer& server, std::string_view) {
    Result r;
    r.output = newsListing(server.state());
    return r;
}

Result quit(BattlefieldServer&, std::string_view) { return logged("quit: stopping", Result::Stop::Keep); }

Result destroy(BattlefieldServer&, std::string_view) {
    return logged("destroy: stopping and emptying the backup", Result::Stop::Destroy);
}

constexpr std::array<HostCommand, 4> kCommands = {{
    {"notice", "K (1 to 5)", "broadcast notice K (1 to 5) to every player online", notice},
    {"news", "", "print the battlefield news", news},
    {"quit", "", "stop the server (the backup keeps every player)", quit},
    {"destroy", "", "stop the server and empty its backup: every player record is lost", destroy},
}};

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

}  // namespace

std::span<const HostCommand> hostCommands() { return kCommands; }

HostCommandResult runHostCommand(BattlefieldServer& server, std::string_view line) {
    const std::vector<std::string_view> w = words(line);
    if (w.empty()) return {};
    for (const HostCommand& c : kCommands) {
        if (w.front() != c.name || w.size() != (c.argument.empty() ? 1u : 2u)) continue;
        return c.run(server, w.size() > 1 ? w[1] : std::string_view{});
    }
    std::string usage;
    for (const HostCommand& c : kCommands) {
        if (!usage.empty()) usage += ", ";
        usage += std::string(c.name);
        if (!c.argument.empty()) usage += " " + std::string(c.argument);
    }
    return logged("unknown command \"" + std::string(trimSpaces(line)) + "\"; commands: " + usage);
}

std::string newsListing(const ServerState& state) {
    const auto& news = state.serverInfo.newsLog;
    std::string out;
    for (size_t i = 0; i < news.size(); ++i) {
        std::string text;
        for (char c : news[i]) {
            if (c == '\r') continue;
            text.push_back(c);
            if (c == '\n') text += "      ";
        }
        char number[32];
        std::snprintf(number, sizeof number, "%5zu ", i + 1);
        out += number + text + "\n";
    }
    return out;
}

}  // namespace sanguo
