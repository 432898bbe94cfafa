#pragma once
// The host's commands typed on sanguo-server's standard input, one per line.

#include <QObject>
#include <QSocketNotifier>

#include <string>

#include "server/host_commands.h"

namespace sanguo {

class BattlefieldServer;
class ServerLog;

class HostConsole final {
public:
    HostConsole(BattlefieldServer& server, ServerLog& log) : server_(server), log_(log) {}
    // Starts reading; a program without standard input takes no commands.
    void start();
    // How the host asked the server to stop (No while it runs on).
    HostCommandResult::Stop stopRequested() const { return stop_; }

private:
    void readInput();
    void run(const std::string& line);

    BattlefieldServer& server_;
    ServerLog& log_;
    QSocketNotifier* notifier_ = nullptr;
    std::string pending_;
    HostCommandResult::Stop stop_ = HostCommandResult::Stop::No;
};

}  // namespace sanguo
