// sanguo-server: the battlefield server without a window, for a machine with
// no desktop. It listens on every address, logs one line per event that
// matters to standard error, takes the host's commands on standard input and
// on its control socket, tells a service manager when it is ready and when it
// stops, and stops cleanly on SIGINT, SIGTERM or SIGHUP (its terminal closed).
// With --command it is instead the client of a running server's control socket.

#include <QCoreApplication>
#include <QHostInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "programs/server/host_console.h"
#include "programs/server/server_options.h"
#include "kit/command_line.h"
#include "kit/host_side.h"
#include "platform/clock_random.h"
#include "platform/control_socket.h"
#include "platform/service_notify.h"
#include "platform/stop_signals.h"
#include "platform/user_folders.h"
#include "ports/seeded_random.h"

using namespace sanguo;

namespace {

// Sends one host's command to a running server and prints its answer. Root
// becomes the socket's owner first: the server answers only its own user.
int sendCommand(const ServerOptions& options) {
    const std::string path = controlSocketPath(options, true);
    struct stat socket {};
    if (::geteuid() == 0 && ::stat(path.c_str(), &socket) == 0 && socket.st_uid != 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(socket.st_gid) != 0 || ::setuid(socket.st_uid) != 0) {
            std::fprintf(stderr, "sanguo-server: cannot act as the control socket's owner: %s\n", std::strerror(errno));
            return 1;
        }
    }
    const ControlReply reply = sendControlCommand(path, *options.command);
    if (!reply.answered) {
        std::fprintf(stderr, "sanguo-server: %s\n", reply.text.c_str());
        return 1;
    }
    std::fwrite(reply.text.data(), 1, reply.text.size(), stdout);
    return reply.text.rfind("refused:", 0) == 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("sanguo-server");

    ServerOptions options;
    if (const int status = parseServerOptions(std::vector<std::string>(argv + 1, argv + argc), options); status >= 0) {
        return status;
    }
    if (options.command) return sendCommand(options);
    const std::string password = backupPassword(options);
    if (password.empty()) {
        return kit::kUsageError;
    }
    if (!options.addressGiven) {
        options.address = QString::fromStdString(kit::firstOwnAddress());
    }

    std::signal(SIGPIPE, SIG_IGN);
    // Every player is a file descriptor: take all the system allows.
    if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    ConsoleLog log;
    if (options.dataDir.isEmpty()) {
        // Not the current folder: the records belong to the user (or to the service), wherever it was started.
        const std::filesystem::path folder = serverStateFolder();
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (!std::filesystem::is_directory(folder, ec)) {
            log.line("cannot make the data folder " + folder.string() + (ec ? ": " + ec.message() : std::string()));
            return 1;
        }
        options.dataDir = QString::fromStdString(folder.string());
        const std::string moved = bringServerFiles(std::filesystem::current_path(ec), folder);
        if (!moved.empty()) log.line(moved);
    }
    StopSignals stopSignals([&log](int signal) {
        log.line(std::string("stopping on ") + StopSignals::name(signal));
        QCoreApplication::quit();
    });
    if (!stopSignals.installed()) {
        log.line(std::string("cannot install the signal handlers: ") + std::strerror(errno));
        return 1;
    }

    ClockRandom clockRandom;
    SeededRandom seededRandom(options.seed.value_or(0));
    Random& random = options.seed ? static_cast<Random&>(seededRandom) : clockRandom;
    kit::HostSettings settings;
    settings.port = options.port;
    settings.maxPlayers = options.maxPlayers;
    settings.address = options.address.toStdString();
    settings.hostName = QHostInfo::localHostName().toStdString();
    settings.dataFolder = options.dataDir.toStdString();
    settings.backupPassword = password;
    settings.backupTicks = options.backupTicks;
    settings.limits = {options.loginTimeout, options.nicknameTimeout, ConnectionLimits{}.waitingPerPlayer};
    settings.inputRateKib = options.inputRateKib;
    settings.webPort = options.webPort;
    settings.webFolder = options.webRoot.toStdString();
    settings.webHandshakeMs = 1000 * options.webHandshakeTimeout;
    kit::HostSide host(settings, random, log);
    if (!host.listen() || !host.listenWeb()) return 1;
    std::unique_ptr<ControlSocket> control;
    HostConsole console(host.server(), log);
    if (const std::string path = controlSocketPath(options, false); !path.empty()) {
        control = std::make_unique<ControlSocket>(
            path, [&console](const std::string& line) { return console.answer(line); }, log);
        if (const std::string failed = control->listen(); !failed.empty()) {
            log.line(failed);
            return 1;
        }
    }
    log.line("listening on port " + std::to_string(host.port()) + " on every address; players connect to " +
             (options.address.isEmpty() ? std::string("(no address found)") : options.address.toStdString()) +
             "; at most " + std::to_string(options.maxPlayers) + " players; data folder " +
             options.dataDir.toStdString() + (control ? "; host's commands on " + control->path().string() : ""));
    if (host.webPort() > 0) {
        log.line("browser players: http://" +
                 (options.address.isEmpty() ? std::string("ADDRESS") : options.address.toStdString()) + ":" +
                 std::to_string(host.webPort()) + "/ on web port " + std::to_string(host.webPort()) +
                 "; page files from " + host.webFolder().string());
    }
    host.start();
    console.start();
    notifyServiceManager("READY=1\nSTATUS=listening on port " + std::to_string(host.port()));

    int status = QCoreApplication::exec();
    notifyServiceManager("STOPPING=1");
    control.reset();
    host.stop();
    if (console.stopRequested() == HostCommandResult::Stop::Destroy) {
        host.emptyBackup();
    } else if (const std::string failed = host.writeFinalBackup(); !failed.empty()) {
        // before the connections close; a server that loses its players says so in its status
        log.line("final backup failed: " + failed + "; exit status 1");
        status = status == 0 ? 1 : status;
    }
    log.line("stopped");
    return status;
}
