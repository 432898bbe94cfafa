// sanguo-server: the battlefield server without a window, for a machine with
// no desktop. It listens on every address, logs one line per event that
// matters to standard error, takes the host's commands on standard input and
// stops cleanly on SIGINT or SIGTERM.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "platform/clock_random.h"
#include "platform/directory_file_store.h"
#include "platform/game_clock.h"
#include "platform/stderr_log.h"
#include "data/roster.h"
#include "platform/tcp_listener.h"
#include "platform/thread_pool_hasher.h"
#include "server/backup.h"
#include "server/battlefield_server.h"

namespace {

using namespace sanguo;

constexpr int kDefaultPort = 19820;
constexpr int kDefaultMaxPlayers = 10;
constexpr int kMinPlayers = 2;
constexpr int kMaxPlayers = 100;
constexpr int kTickMs = 1000;
constexpr int kUsageError = 2;

const char* const kUsage =
    "Usage: sanguo-server [--port N] [--max-players N] [--address TEXT] [--data-dir DIR]\n"
    "                     [--backup-password-file FILE]\n"
    "\n"
    "Hosts a 三国Zorv battlefield without a window.\n"
    "\n"
    "  --port N          TCP port to listen on, on every address (default 19820)\n"
    "  --max-players N   most players online at once, 2 to 100 (default 10)\n"
    "  --address TEXT    the address players are told to connect to (default: the\n"
    "                    first IPv4 address of this machine that is not loopback)\n"
    "  --data-dir DIR    folder of the server's files (default: the current folder)\n"
    "  --backup-password-file FILE\n"
    "                    the first line of FILE is the password of the backup file\n"
    "                    serverlog.ini (default: the game's fixed password)\n"
    "  --backup-ticks N  FOR TESTS ONLY: back up every N seconds (1 to 60) instead\n"
    "                    of every 60\n"
    "  --help            this text\n"
    "\n"
    "The registry of players and the owners of the generals are backed up to\n"
    "serverlog.ini in the data folder every minute and when the server stops,\n"
    "and restored from it at start. A backup that cannot be read (another file\n"
    "password, damage) is renamed serverlog.ini.unreadable and kept.\n"
    "\n"
    "Commands on standard input, one per line:\n"
    "  notice K   broadcast notice K (1 to 5) to every player online\n"
    "  news       print the battlefield news\n"
    "  quit       stop the server (the backup keeps every player)\n"
    "  destroy    stop the server and empty its backup: every player record is lost\n"
    "The end of standard input does not stop the server; SIGINT and SIGTERM do.\n";

struct Options {
    int port = kDefaultPort;
    int maxPlayers = kDefaultMaxPlayers;
    QString address;
    bool addressGiven = false;
    QString dataDir = QDir::currentPath();
    QString backupPasswordFile;  // empty: the game's fixed file password
    int backupTicks = 60;        // shorter only in tests
};

// Reads a whole decimal number; false for anything else.
bool readWhole(const QString& text, int& value) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok) {
        value = v;
    }
    return ok;
}

// Parses the command line; returns -1 to go on, or the exit status.
int parseOptions(const QStringList& args, Options& options) {
    auto fail = [](const std::string& message) {
        std::fprintf(stderr, "sanguo-server: %s\n(see sanguo-server --help)\n", message.c_str());
        return kUsageError;
    };
    for (int i = 1; i < args.size(); ++i) {
        QString name = args[i];
        QString value;
        bool hasValue = false;
        if (const int eq = name.indexOf('='); name.startsWith("--") && eq > 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
            hasValue = true;
        }
        if (name == "--help" || name == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        const bool takesValue = name == "--port" || name == "--max-players" || name == "--address" ||
                                name == "--data-dir" || name == "--backup-password-file" ||
                                name == "--backup-ticks";
        if (!takesValue) {
            return fail("unknown option " + args[i].toStdString());
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                return fail(name.toStdString() + " needs a value");
            }
            value = args[++i];
        }
        if (name == "--port") {
            if (!readWhole(value, options.port) || options.port < 1 || options.port > 65535) {
                return fail("the port must be a number from 1 to 65535, not \"" + value.toStdString() + "\"");
            }
        } else if (name == "--max-players") {
            int limit = 0;
            if (!readWhole(value, limit) || limit < kMinPlayers || limit > kMaxPlayers) {
                return fail("the player limit must be a number from 2 to 100, not \"" + value.toStdString() + "\"");
            }
            options.maxPlayers = limit;
        } else if (name == "--address") {
            options.address = value.trimmed();
            options.addressGiven = true;
        } else if (name == "--data-dir") {
            const QFileInfo dir(value);
            if (!dir.isDir()) {
                return fail("the data folder \"" + value.toStdString() + "\" does not exist");
            }
            options.dataDir = dir.absoluteFilePath();
        } else if (name == "--backup-password-file") {
            options.backupPasswordFile = value;
        } else if (name == "--backup-ticks") {
            if (!readWhole(value, options.backupTicks) || options.backupTicks < 1 || options.backupTicks > 60) {
                return fail("the backup period must be a number of ticks from 1 to 60, not \"" +
                            value.toStdString() + "\"");
            }
        }
    }
    return -1;
}

// The backup's file password: the first line of the file (without its line
// break), or the game's fixed password when no file is given. Empty (with a
// message) when the file cannot be read or its first line is empty.
std::string backupPassword(const Options& options) {
    if (options.backupPasswordFile.isEmpty()) return kDefaultBackupPassword;
    QFile file(options.backupPasswordFile);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "sanguo-server: cannot read the backup password file \"%s\"\n",
                     options.backupPasswordFile.toStdString().c_str());
        return {};
    }
    std::string line = file.readLine(4096).toStdString();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty()) {
        std::fprintf(stderr, "sanguo-server: the first line of the backup password file \"%s\" is empty\n",
                     options.backupPasswordFile.toStdString().c_str());
    }
    return line;
}

// The first IPv4 address of an interface that is up and not loopback; empty
// when the machine has none.
QString firstOwnAddress() {
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack)) {
            continue;
        }
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback()) {
                return ip.toString();
            }
        }
    }
    return {};
}

// SIGINT and SIGTERM reach the event loop through a pipe: the handler only
// writes the signal's number.
int signalPipe[2] = {-1, -1};

void onSignal(int signal) {
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

bool installSignalPipe() {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

// The host's commands, read line by line from standard input.
class HostCommands final {
public:
    HostCommands(BattlefieldServer& server, ServerLog& log) : server_(server), log_(log) {}

    void start() {
        if (::fcntl(STDIN_FILENO, F_GETFD) == -1) {
            return;  // no standard input at all
        }
        notifier_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] { readInput(); });
    }

private:
    void readInput() {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                return;
            }
            // Under a service manager standard input ends at once: keep serving.
            notifier_->setEnabled(false);
            return;
        }
        pending_.append(buffer, static_cast<std::size_t>(n));
        std::size_t end;
        while ((end = pending_.find('\n')) != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            run(QString::fromStdString(line).trimmed());
        }
        if (pending_.size() > 4096) {
            pending_.clear();  // no command is that long
        }
    }

    void run(const QString& line) {
        if (line.isEmpty()) {
            return;
        }
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        const QString command = words.front();
        if (command == "notice" && words.size() == 2) {
            int k = 0;
            if (!readWhole(words[1], k) || k < 1 || k > 5) {
                log_.line("notice: the notice number must be 1 to 5");
                return;
            }
            // A notice that goes out is logged by the server itself.
            const NoticeOutcome outcome = server_.broadcastNotice(k);
            if (outcome.kind == NoticeOutcome::Busy) {
                log_.line("notice " + std::to_string(k) + " not sent: busy, the last notice went out less than 5 seconds ago");
            } else if (outcome.kind == NoticeOutcome::Refused) {
                log_.line("notice " + std::to_string(k) + " refused: " + outcome.text);
            } else if (outcome.kind == NoticeOutcome::NoSuchNotice) {
                log_.line("notice: the notice number must be 1 to 5");
            }
        } else if (command == "news" && words.size() == 1) {
            printNews();
        } else if (command == "quit" && words.size() == 1) {
            log_.line("quit: stopping");
            QCoreApplication::quit();
        } else if (command == "destroy" && words.size() == 1) {
            log_.line("destroy: stopping and emptying the backup");
            destroyRequested = true;
            QCoreApplication::quit();
        } else {
            log_.line("unknown command \"" + line.toStdString() +
                      "\"; commands: notice K (1 to 5), news, quit, destroy");
        }
    }

    // The whole news log on standard output, one numbered entry per line; an
    // entry's own line breaks continue indented.
    void printNews() {
        const auto& news = server_.state().serverInfo.newsLog;
        std::string out;
        for (std::size_t i = 0; i < news.size(); ++i) {
            std::string entry = news[i];
            std::string text;
            for (std::size_t j = 0; j < entry.size(); ++j) {
                if (entry[j] == '\r') {
                    continue;
                }
                text.push_back(entry[j]);
                if (entry[j] == '\n') {
                    text += "      ";
                }
            }
            char number[32];
            std::snprintf(number, sizeof number, "%5zu ", i + 1);
            out += number + text + "\n";
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
    }

public:
    bool destroyRequested = false;  // "destroy": the backup is emptied, not written, at the stop

private:
    BattlefieldServer& server_;
    ServerLog& log_;
    QSocketNotifier* notifier_ = nullptr;
    std::string pending_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("sanguo-server");

    Options options;
    if (const int status = parseOptions(QCoreApplication::arguments(), options); status >= 0) {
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
    StderrLog log;
    if (!installSignalPipe()) {
        log.line(std::string("cannot install the signal handlers: ") + std::strerror(errno));
        return 1;
    }

    TcpListener listener;
    ClockRandom random;
    BattlefieldServer server(listener, random, log, buildGeneralRoster());
    ThreadPoolPasswordHasher hasher;
    server.setPasswordHasher(hasher);
    ForwardConnectionEvents<BattlefieldServer> events(server);
    listener.setEvents(&events);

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
        if (backupServer(state, backup, log)) {
            log.line(std::string(what) + " written: " + std::to_string(state.playerRegistry.count()) +
                     " registry entries");
        }
    };
    server.setBackupHandler([&writeBackup](ServerState& state) { writeBackup(state, "backup"); },
                            options.backupTicks);

    GameClock clock([&server] { server.timerTick(); });
    clock.setPeriod(kTickMs);

    HostCommands commands(server, log);
    commands.start();

    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [&log] {
        unsigned char byte = 0;
        if (::read(signalPipe[0], &byte, 1) == 1) {
            log.line(std::string("stopping on ") + (byte == SIGINT ? "SIGINT" : "SIGTERM"));
            QCoreApplication::quit();
        }
    });

    const int status = QCoreApplication::exec();
    clock.setPeriod(0);
    if (commands.destroyRequested) {
        log.line(clearBackup(backup) ? "backup emptied" : "backup could not be emptied");
    } else if (server.state().playerRegistry.count() > 0) {
        writeBackup(server.state(), "final backup");  // before the connections close
    }
    listener.setEvents(nullptr);  // closing the connections now tells the server nothing
    log.line("stopped");
    return status;
}
