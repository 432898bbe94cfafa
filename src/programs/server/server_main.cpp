// sanguo-server: the battlefield server without a window, for a machine with
// no desktop. It listens on every address, logs one line per event that
// matters to standard error, takes the host's commands on standard input and
// stops cleanly on SIGINT or SIGTERM.

#include <QCoreApplication>
#include <QDir>
#include <QHostInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "programs/server/host_console.h"
#include "programs/server/server_options.h"
#include "data/roster.h"
#include "platform/clock_random.h"
#include "platform/directory_file_store.h"
#include "platform/game_clock.h"
#include "platform/stderr_log.h"
#include "platform/stop_signals.h"
#include "platform/tcp_listener.h"
#include "platform/thread_pool_hasher.h"
#include "server/backup.h"
#include "server/battlefield_server.h"

namespace {

using namespace sanguo;

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("sanguo-server");

    ServerOptions options;
    options.dataDir = QDir::currentPath();
    if (const int status = parseServerOptions(QCoreApplication::arguments(), options); status >= 0) {
        return status;
    }
    const std::string password = backupPassword(options);
    if (password.empty()) {
        return kUsageError;
    }
    if (!options.addressGiven) {
        options.address = firstOwnAddress();
    }

    std::signal(SIGPIPE, SIG_IGN);
    // Every player is a file descriptor: take all the system allows.
    if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    StderrLog log;
    StopSignals stopSignals([&log](int signal) {
        log.line(std::string("stopping on ") + StopSignals::name(signal));
        QCoreApplication::quit();
    });
    if (!stopSignals.installed()) {
        log.line(std::string("cannot install the signal handlers: ") + std::strerror(errno));
        return 1;
    }

    TcpListener listener;
    ClockRandom clockRandom;
    SeededRandom seededRandom(options.seed.value_or(0));
    Random& random = options.seed ? static_cast<Random&>(seededRandom) : clockRandom;
    BattlefieldServer server(listener, random, log, buildGeneralRoster());
    ThreadPoolPasswordHasher hasher;
    server.setPasswordHasher(hasher);
    server.setConnectionLimits({options.loginTimeout, options.nicknameTimeout, ConnectionLimits{}.waitingPerPlayer});
    ForwardConnectionEvents<BattlefieldServer> events(server);
    listener.setEvents(&events);
    listener.setLog(&log);
    listener.setInputRate(1024.0 * options.inputRateKib);

    if (!listener.listen(static_cast<quint16>(options.port))) {
        log.line("cannot listen on port " + std::to_string(options.port) + ": " +
                 listener.errorText().toStdString());
        return 1;
    }

    server.startHosting(options.maxPlayers, options.address.toStdString(),
                        QHostInfo::localHostName().toStdString());
    log.line("listening on port " + std::to_string(listener.port()) + " on every address; players connect to " +
             (options.address.isEmpty() ? std::string("(no address found)") : options.address.toStdString()) +
             "; at most " + std::to_string(options.maxPlayers) + " players; data folder " +
             options.dataDir.toStdString());

    // The last step of starting to host: the restore from the backup file.
    DirectoryFileStore files(options.dataDir.toStdString());
    BackupFile backup(files, BackupSettings{"serverlog.ini", password, options.backupTicks});
    const RestoreOutcome restored = restoreServer(server.state(), backup, log);
    if (restored == RestoreOutcome::Restored) {
        log.line("backup restored: " + std::to_string(server.state().playerRegistry.count()) +
                 " registry entries, " + std::to_string(server.state().registeredCount()) + " players");
    } else if (restored == RestoreOutcome::NoBackup) {
        log.line("no backup to restore");
    }
    auto writeBackup = [&backup, &log](ServerState& state, const char* what) {
        if (!backupServer(state, backup, log)) return backup.blocked();
        log.line(std::string(what) + " written: " + std::to_string(state.playerRegistry.count()) + " registry entries");
        return true;
    };
    server.setBackupHandler([&writeBackup](ServerState& state) { writeBackup(state, "backup"); },
                            options.backupTicks);

    GameClock clock([&server] { server.timerTick(); });
    clock.setPeriod(1000);  // one tick a second

    HostConsole console(server, log);
    console.start();

    int status = QCoreApplication::exec();
    clock.setPeriod(0);
    if (console.stopRequested() == HostCommandResult::Stop::Destroy) {
        log.line(clearBackup(backup) ? "backup emptied" : "backup could not be emptied");
    } else if (server.state().playerRegistry.count() > 0) {
        // before the connections close; a server that loses its players says so in its status
        if (!writeBackup(server.state(), "final backup")) {
            const int error = errno;
            log.line(std::string("final backup failed: ") +
                     (error != 0 ? std::strerror(error) : "the file could not be written") + "; exit status 1");
            status = status == 0 ? 1 : status;
        }
    }
    listener.setEvents(nullptr);  // closing the connections now tells the server nothing
    log.line("stopped");
    return status;
}
