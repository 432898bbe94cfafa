#pragma once
// The host's commands, one table shared by every way of hosting: the headless server reads
// them from its console, the window's host offers the same actions.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sanguo {

class BattlefieldServer;
struct ServerState;

// What a command asks of the program around the server.
struct HostCommandResult {
    enum class Stop { No, Keep, Destroy } stop = Stop::No;  // Keep: back up and stop; Destroy: empty the backup
    std::string log;     // a line for the operator's log, empty for none
    std::string output;  // text for the operator's screen, empty for none
};

struct HostCommand {
    std::string_view name;
    std::string_view argument;  // the argument's name in the usage ("K"), empty for none
    std::string_view help;
    HostCommandResult (*run)(BattlefieldServer& server, std::string_view argument);
};

std::span<const HostCommand> hostCommands();

// Runs one line typed by the host: the command's name and its argument, separated by spaces.
// An empty line does nothing; an unknown command, or one with the wrong arguments, is told.
HostCommandResult runHostCommand(BattlefieldServer& server, std::string_view line);

// The whole news log, one numbered entry per line; an entry's own line breaks continue indented.
std::string newsListing(const ServerState& state);

// The registry and the roster's owners, for checking players' copies against the server's:
// "player TAB number TAB nickname TAB online|offline TAB gold TAB score TAB mode TAB roster numbers
// owned (comma-separated)" for each registered player; "fault TAB roster number TAB why" for a
// general owned by no registered player or owned though dead; a closing "ledger" line with the counts.
std::string ledgerListing(const ServerState& state);

}  // namespace sanguo
