// sanguo-server's options, their usage text, and what they name on the machine.
#include "programs/server/server_options.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "server/backup.h"
#include "server/host_commands.h"
#include "kit/command_line.h"

namespace sanguo {
namespace {

// The usage text and its "2 to 100" are written by hand, so a change of either limit must be made
// there too.
constexpr int kMinPlayers = 2;
constexpr int kMaxPlayers = 100;

// Ends with the heading of the command list, because usageText() appends the commands right after
// it. The ranges and defaults here repeat those in parseServerOptions() and ServerOptions and must
// be kept in step with them.
const char* const kUsage =
    "Usage: sanguo-server [--port N] [--max-players N] [--address TEXT] [--data-dir DIR]\n"
    "                     [--backup-password-file FILE] [--control-socket PATH]\n"
    "                     [--web-port N [--web-root DIR]]\n"
    "       sanguo-server --command LINE [--control-socket PATH]\n"
    "\n"
    "Hosts a 三国Zorv battlefield without a window.\n"
    "\n"
    "  --port N          TCP port to listen on, on every address (default 19820)\n"
    "  --max-players N   most players online at once, 2 to 100 (default 10)\n"
    "  --address TEXT    the address players are told to connect to (default: the\n"
    "                    first IPv4 address of this machine that is not loopback)\n"
    "  --data-dir DIR    folder of the server's files (default: the folder systemd\n"
    "                    gives in $STATE_DIRECTORY, else ~/.local/state/sanguo)\n"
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
    "  --control-socket PATH\n"
    "                    also take the host's commands on the Unix socket PATH,\n"
    "                    which only this server's own user can use (default:\n"
    "                    $RUNTIME_DIRECTORY/control when run as a service, else none)\n"
    "  --command LINE    send the host's command LINE to the server listening on\n"
    "                    the control socket (default /run/sanguo-server/control),\n"
    "                    print its answer and exit; run by root, it acts as the\n"
    "                    socket's owner\n"
    "  --web-port N      also serve the game's page on TCP port N, on every address,\n"
    "                    and take browser players there (http://ADDRESS:N/)\n"
    "  --web-root DIR    folder of the page's files (default: the folder web in the\n"
    "                    game's data folder)\n"
    "  --web-handshake-timeout S\n"
    "                    a browser's connection that has not sent a whole request,\n"
    "                    or opened its WebSocket, after S seconds is closed (1 to\n"
    "                    600, default 10)\n"
    "  --backup-ticks N  FOR TESTS ONLY: back up every N seconds (1 to 60) instead\n"
    "                    of every 60\n"
    "  --seed N          FOR TESTS ONLY: the server's draws (first generals,\n"
    "                    recruits) from this seed instead of the clock, so that a\n"
    "                    test plays the same game every time\n"
    "  --help            this text\n"
    "  --version         the game's version\n"
    "\n"
    "The registry of players and the owners of the generals are backed up to\n"
    "serverlog.ini in the data folder every minute and when the server stops,\n"
    "and restored from it at start. A backup that cannot be read (another file\n"
    "password, damage) is renamed serverlog.ini.unreadable and kept.\n"
    "\n"
    "Commands on standard input (one per line) or with --command:\n";

// The usage, with the host's commands from their table.
std::string usageText() {
    std::string text = kUsage;
    for (const HostCommand& c : hostCommands()) {
        // Only the first character of the argument's description is shown after the name: a
        // command "abcd" whose argument text begins with "N" is listed as "abcd N".
        std::string name = std::string(c.name) + (c.argument.empty() ? "" : " " + std::string(c.argument.substr(0, 1)));
        // Pads to nine columns so the help texts line up. Taking the larger size matters, since
        // resize() would otherwise cut a longer name: "abcd N" gains three spaces, while a name of
        // twelve characters stays whole.
        name.resize(std::max<size_t>(name.size(), 9), ' ');
        text += "  " + name + "  " + std::string(c.help) + "\n";
    }
    return text + "The end of standard input does not stop the server; SIGINT, SIGTERM and\n"
                  "SIGHUP (its terminal closed) do, after the final backup.\n";
}

}  // namespace

// Parses the command line; returns -1 to go on, or the exit status.
int parseServerOptions(const std::vector<std::string>& arguments, ServerOptions& options) {
    // Handlers registered below return an empty string to accept a value, or the message that
    // refuses it. They write into options as they go, so after a refusal some fields may already
    // have changed and the caller must go by the returned status.
    kit::CommandLine line("sanguo-server", usageText());
    // Wraps a setter taking a QString as a handler that accepts everything. The setter is captured
    // by value because the handler is called later, after this call has returned.
    auto text = [](auto set) {
        return [set](const std::string& value) -> std::string {
            set(QString::fromStdString(value));
            return {};
        };
    };
    line.option("--port", kit::wholeFromTo(options.port, 1, 65535, "the port"))
        .option("--max-players", kit::wholeFromTo(options.maxPlayers, kMinPlayers, kMaxPlayers, "the player limit"))
        .option("--address", text([&options](const QString& value) {
                    options.address = value.trimmed();
                    // Kept apart from the text because an address can be given and still be empty,
                    // for example when it is only spaces. The server then looks up no address of
                    // its own.
                    options.addressGiven = true;
                }))
        .option("--data-dir",
                [&options](const std::string& value) -> std::string {
                    // A folder named by the user must already exist, unlike the default one, which
                    // main creates when this field is empty. The path is made absolute, so it does
                    // not depend on the current folder later.
                    const QFileInfo dir(QString::fromStdString(value));
                    if (!dir.isDir()) return "the data folder \"" + value + "\" does not exist";
                    options.dataDir = dir.absoluteFilePath();
                    return {};
                })
        .option("--backup-password-file", text([&options](const QString& value) { options.backupPasswordFile = value; }))
        .option("--control-socket",
                [&options](const std::string& value) -> std::string {
                    // An empty path has to be refused here, because an empty controlSocket tells
                    // controlSocketPath() that none was given and would select the default.
                    if (value.empty()) return "the control socket needs a path";
                    // Only the path is made absolute; the socket itself need not exist yet, since
                    // a server creates it later.
                    options.controlSocket = std::filesystem::absolute(value).string();
                    return {};
                })
        .option("--command",
                [&options](const std::string& value) -> std::string {
                    // Having a value at all is what turns the program into a client. Even an empty
                    // line counts, because main tests the optional and not its text.
                    options.command = value;
                    return {};
                })
        .option("--login-timeout", kit::wholeFromTo(options.loginTimeout, 1, 3600, "--login-timeout (seconds)"))
        .option("--nickname-timeout",
                kit::wholeFromTo(options.nicknameTimeout, 1, 3600, "--nickname-timeout (seconds)"))
        .option("--input-rate", kit::wholeFromTo(options.inputRateKib, 16, 1048576, "the input rate (KiB)"))
        .option("--web-port", kit::wholeFromTo(options.webPort, 1, 65535, "the web port"))
        .option("--web-root",
                [&options](const std::string& value) -> std::string {
                    // Checked while parsing, so a mistyped folder ends the program before any port
                    // is opened. Without the option webRoot stays empty, which stands for the
                    // game's own folder.
                    const QFileInfo dir(QString::fromStdString(value));
                    if (!dir.isDir()) return "the web folder \"" + value + "\" does not exist";
                    options.webRoot = dir.absoluteFilePath();
                    return {};
                })
        .option("--web-handshake-timeout",
                kit::wholeFromTo(options.webHandshakeTimeout, 1, 600, "--web-handshake-timeout (seconds)"))
        .option("--seed",
                [&options](const std::string& value) -> std::string {
                    // The number goes into a local and reaches options only when it is good.
                    // Because the field is an optional, --seed 0 chooses the seeded draws, while
                    // leaving the option out chooses the clock.
                    std::uint32_t seed = 0;
                    if (!kit::readWhole(value, seed))
                        return "the seed must be a number from 0 to 4294967295, not \"" + value + "\"";
                    options.seed = seed;
                    return {};
                })
        .option("--backup-ticks", kit::wholeFromTo(options.backupTicks, 1, 60, "the backup period (ticks)"));
    // No status from the parser means the program goes on, which becomes -1 here. Exit statuses
    // are 0 or more, so main can tell the two apart by sign.
    return line.parse(arguments).value_or(-1);
}

// Looks in order at the path from the command line, the runtime folder in the environment and, for
// a client only, a fixed folder. The first one found wins.
std::string controlSocketPath(const ServerOptions& options, bool forClient) {
    if (!options.controlSocket.empty()) return options.controlSocket;
    // systemd names the service's runtime folders, separated by colons; ours is the first.
    const char* runtime = std::getenv("RUNTIME_DIRECTORY");
    // Without a colon find() returns npos and substr() keeps the whole text; "/run/a:/run/b" gives
    // "/run/a". A variable that is set but empty ends up the same as one that is not set.
    std::string folder = runtime ? std::string(runtime).substr(0, std::string(runtime).find(':')) : std::string();
    // A client must have somewhere to send its command, so it falls back to the service's usual
    // folder. A server gets no such fallback: its empty path makes main run without a control
    // socket.
    if (folder.empty() && forClient) folder = "/run/sanguo-server";
    return folder.empty() ? std::string() : folder + "/control";
}

// The backup's file password: the first line of the file (without its line
// break), or the game's fixed password when no file is given. Empty (with a
// message) when the file cannot be read or its first line is empty.
std::string backupPassword(const ServerOptions& options) {
    // Returned without a message, so an empty result from this function means a failure that has
    // already been reported. Main relies on this and only exits with the usage status.
    if (options.backupPasswordFile.isEmpty()) return kDefaultBackupPassword;
    QFile file(options.backupPasswordFile);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "sanguo-server: cannot read the backup password file \"%s\"\n",
                     options.backupPasswordFile.toStdString().c_str());
        return {};
    }
    // The file is opened without text mode, so a Windows line break arrives as two characters and
    // the loop below strips both: "abc\r\n" becomes "abc". Spaces are kept and belong to the
    // password. No more than 4096 bytes are read.
    std::string line = file.readLine(4096).toStdString();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // An empty file and a first line holding only a line break both end here. The message is
    // printed and the empty line is then returned, which the caller takes as failure.
    if (line.empty()) {
        std::fprintf(stderr, "sanguo-server: the first line of the backup password file \"%s\" is empty\n",
                     options.backupPasswordFile.toStdString().c_str());
    }
    return line;
}

}  // namespace sanguo
