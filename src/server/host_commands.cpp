/*
 * Turns a line typed by the host into an action on the server and into text to show. A line is
 * split into words and matched against one table of commands; the matching function returns a
 * result holding a log line, a listing or a stop request. Nothing is printed or stopped here: the
 * caller has to act on the result. The two listings read the server state through const references
 * and change nothing, so of the commands just the notice broadcast acts on the server.
 */
#include "server/host_commands.h"

#include <array>
#include <cstdio>

#include "protocol/fields.h"
#include "server/battlefield_server.h"

namespace sanguo {
namespace {

using Result = HostCommandResult;

// The stop request stays No unless the caller passes another, so a refusal or usage message leaves
// the server running.
Result logged(std::string line, Result::Stop stop = Result::Stop::No) {
    Result r;
    r.stop = stop;
    r.log = std::move(line);
    return r;
}

Result notice(BattlefieldServer& server, std::string_view argument) {
    const std::string_view digits = trimSpaces(argument);
    const int k = readNumber(digits);
    // The digit test stands beside the parsed number so that "3x" or "-1" is refused whatever
    // readNumber makes of it.
    const bool whole = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    if (!whole || k < 1 || k > 5) return logged("notice: the notice number must be 1 to 5");
    // A notice that goes out is logged by the server itself.
    const NoticeOutcome outcome = server.broadcastNotice(k);
    const std::string which = "notice " + std::to_string(k);
    switch (outcome.kind) {
        case NoticeOutcome::Sent: return {};
        case NoticeOutcome::Busy: return logged(which + " not sent: busy, the last notice went out less than 5 seconds ago");
        case NoticeOutcome::Refused: return logged(which + " refused: " + outcome.text);
        // Leaves the switch for the final return, which gives the same text as a number out of
        // range.
        case NoticeOutcome::NoSuchNotice: break;
    }
    return logged("notice: the notice number must be 1 to 5");
}

Result news(BattlefieldServer& server, std::string_view) {
    Result r;
    r.output = newsListing(server.state());
    return r;
}

Result ledger(BattlefieldServer& server, std::string_view) {
    Result r;
    r.output = ledgerListing(server.state());
    return r;
}

Result quit(BattlefieldServer&, std::string_view) { return logged("quit: stopping", Result::Stop::Keep); }

Result destroy(BattlefieldServer&, std::string_view) {
    return logged("destroy: stopping and emptying the backup", Result::Stop::Destroy);
}

// An empty argument text is also a rule: runHostCommand then accepts the name alone, and otherwise
// demands exactly one word after it. The usage text follows this order.
constexpr std::array<HostCommand, 5> kCommands = {{
    {"notice", "K (1 to 5)", "broadcast notice K (1 to 5) to every player online", notice},
    {"news", "", "print the battlefield news", news},
    {"ledger", "", "print every registered player's gold, score and generals, and the roster's owners", ledger},
    {"quit", "", "stop the server (the backup keeps every player)", quit},
    {"destroy", "", "stop the server and empty its backup: every player record is lost", destroy},
}};

// The words are views into the line, so the line's characters must outlive the returned vector.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        // With trailing blanks the scan ends with i equal to start, and no empty word is added.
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
        // The word count must fit too: "quit now" has two words where one is expected, so it gets
        // the usage text and does not stop the server.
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
            // Six spaces match the width of "%5zu ", five columns and a blank, so continuation
            // lines align under the first.
            if (c == '\n') text += "      ";
        }
        char number[32];
        std::snprintf(number, sizeof number, "%5zu ", i + 1);
        out += number + text + "\n";
    }
    return out;
}

// Sorts each general into exactly one of free, faulty or owned, then prints players, faults and
// totals. A roster of 10 with 3 free and 1 faulty therefore shows 6 owned.
std::string ledgerListing(const ServerState& state) {
    const PlayerRegistry& registry = state.playerRegistry;
    // One slot more than the entries, because registry numbers start at 1 and index this directly.
    std::vector<std::vector<int>> owned(static_cast<size_t>(registry.count()) + 1);
    int free = 0, problems = 0;
    std::string faults;
    for (int r = 1; r <= static_cast<int>(state.generalRoster.size()); ++r) {
        const GameObject& g = state.general(r);
        const int owner = g.owner();
        if (owner <= 0) {
            ++free;
            continue;
        }
        std::string fault;
        // Membership is tested first, since the later branches read the owner's entry.
        if (!registry.contains(owner))
            fault = "owner " + std::to_string(owner) + " is no player";
        else if (registry.entry(owner).nickname.empty())
            fault = "owner " + std::to_string(owner) + " has no nickname";
        else if (g.stamina() <= 0)
            fault = "dead but owned by " + std::to_string(owner);
        if (!fault.empty()) {
            ++problems;
            faults += "fault\t" + std::to_string(r) + "\t" + fault + "\n";
            continue;
        }
        owned[static_cast<size_t>(owner)].push_back(r);
    }
    std::string out;
    int players = 0, generals = 0;
    for (int n = 1; n <= registry.count(); ++n) {
        const RegistryEntry& e = registry.entry(n);
        // A player who quit has his nickname blanked but keeps his entry number, so gaps in the
        // printed numbers are normal.
        if (e.nickname.empty()) continue;
        ++players;
        std::string list;
        for (int r : owned[static_cast<size_t>(n)]) {
            if (!list.empty()) list += ",";
            list += std::to_string(r);
            ++generals;
        }
        out += "player\t" + std::to_string(n) + "\t" + e.nickname + "\t" + (e.connection.empty() ? "offline" : "online") +
               "\t" + std::to_string(e.gold) + "\t" + std::to_string(e.score) + "\t" + std::to_string(e.mode) + "\t" +
               list + "\n";
    }
    out += faults;
    out += "ledger\t" + std::to_string(players) + " players\t" + std::to_string(generals) + " generals owned\t" +
           std::to_string(free) + " free\t" + std::to_string(problems) + " faults\n";
    return out;
}

}  // namespace sanguo
