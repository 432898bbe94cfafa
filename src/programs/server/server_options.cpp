// sanguo-server's options, their usage text, and what they name on the machine.
#include "programs/server/server_options.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>

#include <cstdio>
#include <string>

#include "server/backup.h"
#include "server/host_commands.h"

namespace sanguo {
namespace {

constexpr int kMinPlayers = 2;
constexpr int kMaxPlayers = 100;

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
    "  --login-timeout S a connection that has not logged in after S seconds is\n"
    "                    closed (1 to 3600, default 30)\n"
    "  --nickname-timeout S\n"
    "                    a connection logged in without a nickname after S more\n"
    "                    seconds is closed (1 to 3600, default 120)\n"
    "  --input-rate KIB  a connection that sends more than KIB KiB a second (after\n"
    "                    a burst of four seconds' worth, at least 1 MiB) is cut off\n"
    "                    (16 to 1048576, default 256)\n"
    "  --backup-ticks N  FOR TESTS ONLY: back up every N seconds (1 to 60) instead\n"
    "                    of every 60\n"
    "  --seed N          FOR TESTS ONLY: the server's draws (first generals,\n"
    "                    recruits) from this seed instead of the clock, so that a\n"
    "                    test plays the same game every time\n"
    "  --help            this text\n"
    "\n"
    "The registry of players and the owners of the generals are backed up to\n"
    "serverlog.ini in the data folder every minute and when the server stops,\n"
    "and restored from it at start. A backup that cannot be read (another file\n"
    "password, damage) is renamed serverlog.ini.unreadable and kept.\n"
    "\n"
    "Commands on standard input, one per line:\n";

// The usage, with the host's commands from their table.
std::string usageText() {
    std::string text = kUsage;
    for (const HostCommand& c : hostCommands()) {
        std::string name = std::string(c.name) + (c.argument.empty() ? "" : " " + std::string(c.argument.substr(0, 1)));
        name.resize(std::max<size_t>(name.size(), 9), ' ');
        text += "  " + name + "  " + std::string(c.help) + "\n";
    }
    return text + "The end of standard input does not stop the server; SIGINT and SIGTERM do.\n";
}

// Reads a whole decimal number; false for anything else.
bool readWhole(const QString& text, int& value) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok) {
        value = v;
    }
    return ok;
}

}  // namespace

// Parses the command line; returns -1 to go on, or the exit status.
int parseServerOptions(const QStringList& args, ServerOptions& options) {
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
            std::fputs(usageText().c_str(), stdout);
            return 0;
        }
        const bool takesValue = name == "--port" || name == "--max-players" || name == "--address" ||
                                name == "--data-dir" || name == "--backup-password-file" ||
                                name == "--backup-ticks" || name == "--login-timeout" ||
                                name == "--nickname-timeout" || name == "--input-rate" || name == "--seed";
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
        } else if (name == "--login-timeout" || name == "--nickname-timeout") {
            int& seconds = name == "--login-timeout" ? options.loginTimeout : options.nicknameTimeout;
            if (!readWhole(value, seconds) || seconds < 1 || seconds > 3600) {
                return fail(name.toStdString() + " must be a number of seconds from 1 to 3600, not \"" +
                            value.toStdString() + "\"");
            }
        } else if (name == "--input-rate") {
            if (!readWhole(value, options.inputRateKib) || options.inputRateKib < 16 || options.inputRateKib > 1048576) {
                return fail("the input rate must be a number of KiB from 16 to 1048576, not \"" + value.toStdString() +
                            "\"");
            }
        } else if (name == "--seed") {
            int seed = 0;
            if (!readWhole(value, seed) || seed < 0) {
                return fail("the seed must be a number from 0, not \"" + value.toStdString() + "\"");
            }
            options.seed = static_cast<std::uint32_t>(seed);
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
std::string backupPassword(const ServerOptions& options) {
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

}  // namespace sanguo
