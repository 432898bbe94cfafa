/*
 * Runs the host's command lines against the server, whether typed on standard input or sent to the
 * control socket. Typed bytes gather in a buffer until a line break, and both routes meet in
 * apply(), which logs and handles a requested stop. Output of typed lines goes to standard output,
 * while a socket line gets its output and the captured log text back as one answer.
 */
#include "programs/server/host_console.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "ports/connections.h"

namespace sanguo {

void HostConsole::start() {
    if (::fcntl(STDIN_FILENO, F_GETFD) == -1) return;  // no standard input at all
    notifier_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] { readInput(); });
}

void HostConsole::readInput() {
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        // An interrupted or empty-handed read is no end of input; the notifier stays enabled and
        // fires again.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        // Under a service manager standard input ends at once: keep serving.
        notifier_->setEnabled(false);
        return;
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
    std::size_t end;
    while ((end = pending_.find('\n')) != std::string::npos) {
        // Text after the last line break waits for the next read: "ab\ncd" runs "ab" and keeps
        // "cd".
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        run(line);
    }
    if (pending_.size() > 4096) pending_.clear();  // no command is that long
}

void HostConsole::run(const std::string& line) {
    const HostCommandResult result = apply(line);
    if (!result.output.empty()) {
        std::fwrite(result.output.data(), 1, result.output.size(), stdout);
        std::fflush(stdout);
    }
}

std::string HostConsole::answer(const std::string& line) {
    // Only a known command's name goes into the log, never what else the line holds.
    const std::size_t start = line.find_first_not_of(" \t");
    const std::string word = start == std::string::npos ? "" : line.substr(start, line.find_first_of(" \t", start) - start);
    std::string name = "an unknown command";
    for (const HostCommand& c : hostCommands())
        if (c.name == word) name = word;
    log_.line("control socket: " + name);
    std::string logged;
    // Capture starts after the line naming the command, which therefore stays out of the answer.
    log_.capture(&logged);
    const HostCommandResult result = apply(line);
    log_.capture(nullptr);
    const std::string text = result.output + logged;
    return text.empty() ? "done\n" : text;
}

HostCommandResult HostConsole::apply(const std::string& line) {
    HostCommandResult result = runHostCommand(server_, line);
    if (!result.log.empty()) log_.line(result.log);
    if (result.stop != HostCommandResult::Stop::No) {
        // Set before quitting, because main reads it once the event loop has returned.
        stop_ = result.stop;
        QCoreApplication::quit();
    }
    return result;
}

void ConsoleLog::line(std::string_view text) {
    stderr_.line(text);
    if (capture_) capture_->append(text).append("\n");
}

}  // namespace sanguo
