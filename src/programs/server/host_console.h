#pragma once
// The host's commands typed on sanguo-server's standard input, one per line,
// or sent to its control socket.

#include <QObject>
#include <QSocketNotifier>

#include <string>

#include "platform/stderr_log.h"
#include "server/host_commands.h"

namespace sanguo {

class BattlefieldServer;

// The operator's log on standard error; the lines logged while a command from
// the control socket runs also go into that command's answer.
class ConsoleLog final : public ServerLog {
public:
    void line(std::string_view text) override;
    // Collects the lines logged from now on into `into`, until called with null.
    void capture(std::string* into) { capture_ = into; }

private:
    StderrLog stderr_;
    std::string* capture_ = nullptr;
};

class HostConsole final {
public:
    HostConsole(BattlefieldServer& server, ConsoleLog& log) : server_(server), log_(log) {}
    // Starts reading; a program without standard input takes no commands.
    void start();
    // Runs a line from the control socket; the answer is what the command
    // printed and logged, or "done" when it did neither.
    std::string answer(const std::string& line);
    // How the host asked the server to stop (No while it runs on).
    HostCommandResult::Stop stopRequested() const { return stop_; }

private:
    void readInput();
    void run(const std::string& line);
    HostCommandResult apply(const std::string& line);

    BattlefieldServer& server_;
    ConsoleLog& log_;
    QSocketNotifier* notifier_ = nullptr;
    std::string pending_;
    HostCommandResult::Stop stop_ = HostCommandResult::Stop::No;
};

}  // namespace sanguo
