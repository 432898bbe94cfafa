// sanguo-tty: the player's game in a terminal, line by line, for players who
// read with a terminal screen reader, and scriptable for tests. On a terminal
// it reads raw keys; when standard input is not a terminal it reads one action
// per line.

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "programs/tty/script_runner.h"
#include "programs/tty/terminal_keys.h"
#include "programs/tty/tty_front_end.h"
#include "client/game_client.h"
#include "platform/client_clock.h"
#include "platform/clock_random.h"
#include "platform/ini_settings.h"
#include "platform/qt_system.h"
#include "platform/sdl_sound.h"
#include "platform/tcp_link.h"
#include "platform/told_sound.h"
#include "platform/user_folders.h"
#include "kit/command_line.h"
#include "kit/player_side.h"

namespace {

using namespace sanguo;

// How long a lone ESC waits for the rest of a key's sequence.
constexpr int kEscapePauseMs = 60;

// Written by hand: an option added or changed in parseOptions has to be changed here too, and so
// does a new script action.
const char* const kUsage =
    "Usage: sanguo-tty [--config-dir DIR] [--server ADDRESS] [--identity TEXT] [--seed N]\n"
    "                  [--show-sounds[=short]]\n"
    "\n"
    "Plays 三国Zorv in a terminal, line by line, for terminal screen readers.\n"
    "\n"
    "  --config-dir DIR  folder of config.ini and settings.ini (default:\n"
    "                    ~/.config/sanguo)\n"
    "  --server ADDRESS  the battlefield the connect boxes offer (host, host:port),\n"
    "                    instead of the last one; config.ini keeps the last one\n"
    "  --identity TEXT   FOR TESTS ONLY: this computer's identity on the\n"
    "                    battlefield instead of the system disk's model and serial\n"
    "  --seed N          FOR TESTS AND REPLAYS: the battle's random numbers come\n"
    "                    from the fixed seed N (0 to 4294967295) instead of the clock,\n"
    "                    so the same events give the same battle\n"
    "  --show-sounds     print every sound as \"♪ name\", every change of music\n"
    "                    as \"♫ name\" and each operation of a round's playback as\n"
    "                    \"♪ STEP near|far KIND SLOT at|to PAN\" (e.g. \"♪ 38 near\n"
    "                    impact 12 at -400\": at step 38 the own side's impact sound\n"
    "                    in slot 12 plays at pan -400; \"to\" moves a playing sound)\n"
    "                    (always so when standard input is not a terminal)\n"
    "  --show-sounds=short  the same without the moves of a round's playback: the\n"
    "                    sounds and the music played, and the playback's sounds\n"
    "                    as they start (\"at\" lines, no \"to\" lines)\n"
    "  --help            this text\n"
    "  --version         the game's version\n"
    "\n"
    "On a terminal press ? for the keys. When standard input is not a terminal,\n"
    "each line is one action: a key name (Enter, Space, Esc, Tab, Up, Down, PgUp,\n"
    "PgDn, Home, End, Ctrl+Home, Ctrl+End, Ctrl+5, F1 … F12, Ctrl+N …),\n"
    "menu TEXT, type TEXT, ok, cancel, yes, no, wait TEXT, sleep MS, quit.\n";

// What --show-sounds asks to be printed: nothing (unless standard input is not a
// terminal), every sound and every operation of the playback, or the sounds
// without the playback's moves.
enum class SoundsShown { unasked, everything, played };

// An empty optional means the option was not given. main fills configDir when it is empty, before
// anything reads it; the other three stay empty and are passed on that way.
struct Options {
    std::optional<std::filesystem::path> configDir;
    std::optional<std::string> identity;
    std::optional<std::string> server;
    SoundsShown showSounds = SoundsShown::unasked;
    std::optional<std::uint32_t> seed;
};

// Returns -1 when the program should go on, otherwise the status main exits with. Each handler
// answers with an empty string to accept its value or with the text of the complaint.
int parseOptions(int argc, char** argv, Options& options) {
    kit::CommandLine line("sanguo-tty", kUsage);
    line.option("--config-dir",
                [&options](const std::string& value) -> std::string {
                    std::error_code ec;
                    std::filesystem::create_directories(value, ec);
                    // The outcome of create_directories is not looked at; this test decides. A
                    // folder that already exists passes, while a plain file of that name is
                    // refused.
                    if (!std::filesystem::is_directory(value, ec)) return "the folder \"" + value + "\" cannot be made";
                    // Made absolute against the working directory of this moment, so a later
                    // change of directory cannot move the folder.
                    options.configDir = std::filesystem::absolute(value);
                    return {};
                })
        .option("--identity",
                [&options](const std::string& value) {
                    options.identity = value;
                    return std::string();
                })
        .option("--server",
                [&options](const std::string& value) {
                    options.server = value;
                    return std::string();
                })
        .option("--seed",
                [&options](const std::string& value) -> std::string {
                    // The 32-bit type sets the upper limit in the message: 4294967295 is 2^32 - 1.
                    std::uint32_t seed = 0;
                    if (!kit::readWhole(value, seed)) return "--seed needs a whole number from 0 to 4294967295";
                    options.seed = seed;
                    return {};
                })
        .optionalValue(
            "--show-sounds", [&options] { options.showSounds = SoundsShown::everything; },
            [&options](const std::string& value) -> std::string {
                if (value != "short") return "--show-sounds takes no value, or =short";
                options.showSounds = SoundsShown::played;
                return {};
            });
    return line.parse(argc, argv).value_or(-1);
}

// write may take only part of the text, so the loop cuts off what went out and tries the rest: of
// 10 bytes with 4 taken, the last 6 go in the next round. An interrupted call is repeated; on any
// other error, or when nothing is taken, the rest is dropped. main ignores SIGPIPE, so a reader
// that has gone shows up here as an error instead of ending the program.
void writeOut(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Set once the program is on its way out: no key or script line is handled after it.
bool leaving = false;

// ------------------------------------------------------------------ terminal

termios savedTerminal;
// True only while savedTerminal holds settings that must be put back; both restoring functions
// test it first.
bool terminalRaw = false;

// Runs from main after the event loop and again through atexit; clearing the flag makes the second
// call do nothing. TCSAFLUSH also throws away keys not yet read, so they do not end up in the
// shell.
void restoreTerminal() {
    if (terminalRaw) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
    terminalRaw = false;
}

// Death by a signal skips the atexit functions, so the terminal is put back here. The signal is
// then raised again with its default action, so the parent process sees the real cause of the end.
void onFatalSignal(int signal) {
    if (terminalRaw) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Raw keys: no echo, no line editing, Ctrl+C, Ctrl+S and Ctrl+Z are keys of
// the game. Output keeps its line breaks.
bool enterRawMode() {
    if (::tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return false;
    termios raw = savedTerminal;
    // Without ICRNL, Enter arrives as CR and stays distinct from Ctrl+J; without ISTRIP, the
    // eighth bit that UTF-8 input needs is kept. c_oflag is left alone, which is why "\n" still
    // starts a new line at the left edge.
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cflag |= CS8;
    // A read waits for at least one byte and has no timeout, so a result of 0 means the end of
    // input and not a pause in typing.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0) return false;
    terminalRaw = true;
    std::atexit(restoreTerminal);
    for (int s : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGABRT, SIGSEGV}) ::signal(s, onFatalSignal);
    return true;
}

// Turns the terminal's bytes into keys for the front end. An ESC byte may be the Esc key or the
// start of a longer sequence: while the decoder has something pending, a timer runs, and when it
// fires, flush hands over what is there.
class TerminalInput {
public:
    // Needs the QCoreApplication to exist already, as it owns the notifier. The connected
    // functions hold this, so the object must not move; main builds it in place.
    explicit TerminalInput(tty::TtyFrontEnd& frontEnd) : frontEnd_(frontEnd) {
        notifier_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] { read(); });
        escapePause_.setSingleShot(true);
        QObject::connect(&escapePause_, &QTimer::timeout, [this] { deliver(decoder_.flush()); });
    }

private:
    void read() {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // Nothing is lost here: the notifier reports again when there are bytes to read.
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
            QCoreApplication::exit(0);  // the terminal has gone
            // An input at its end stays readable, so the notifier would otherwise fire over and
            // over.
            notifier_->setEnabled(false);
            return;
        }
        deliver(decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n))));
        // Starting a running timer restarts it, so the pause counts from the latest bytes.
        if (decoder_.pending()) escapePause_.start(kEscapePauseMs);
    }
    void deliver(const std::vector<tty::TermKey>& keys) {
        for (const tty::TermKey& k : keys) {
            // Tested for each key, because an earlier key of the same batch may have quit the
            // program.
            if (leaving) return;
            frontEnd_.onTerminalKey(k);
        }
    }

    tty::TtyFrontEnd& frontEnd_;
    QSocketNotifier* notifier_;
    QTimer escapePause_;
    tty::KeyDecoder decoder_;
};

// ------------------------------------------------------------------ script

// Standard input that is not a terminal: its bytes go to the script.
class ScriptInput {
public:
    ScriptInput(tty::TtyFrontEnd& frontEnd, tty::Output& out, std::function<void(int)> quit)
        : script_(frontEnd, out, scriptHost(std::move(quit))) {
        ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
        notifier_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] { read(); });
    }

private:
    // Static because it runs in the initializer of script_, before that member exists. Complaints
    // go to standard error, which keeps them out of the game's text, and leaving is read afresh at
    // each call.
    static tty::ScriptHost scriptHost(std::function<void(int)> quit) {
        tty::ScriptHost host;
        host.later = [](int ms, std::function<void()> action) { QTimer::singleShot(ms, std::move(action)); };
        host.complain = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
        host.quit = std::move(quit);
        host.leaving = [] { return leaving; };
        return host;
    }

    // The descriptor is non-blocking, so the loop takes all there is until read reports an error
    // other than EINTR, or the end. The bytes are fed before endOfInput is called, so the last
    // lines reach the script ahead of the end.
    void read() {
        char buffer[4096];
        std::string bytes;
        bool ended = false;
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n > 0) {
                bytes.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0) {
                ended = true;
                notifier_->setEnabled(false);
            } else if (errno == EINTR) {
                continue;
            }
            break;
        }
        script_.feed(bytes);
        if (ended) script_.endOfInput();
    }

    tty::ScriptRunner script_;
    QSocketNotifier* notifier_;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // Comes before Qt and SDL are started, so a run that ends at its options touches neither.
    if (const int status = parseOptions(argc, argv, options); status >= 0) return status;

    // Has to be set before SDL starts; otherwise SDL may put its own handlers on SIGINT and
    // SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("sanguo-tty");
    // Only the default folder gets the player's files brought over; a folder named by --config-dir
    // is used as it is.
    if (!options.configDir) {
        options.configDir = userConfigFolder();
        const std::string moved = bringPlayerFiles(QCoreApplication::applicationDirPath().toStdString(),
                                                   *options.configDir, userDataFolder());
        if (!moved.empty()) std::fprintf(stderr, "sanguo-tty: %s\n", moved.c_str());
        std::error_code ec;
        std::filesystem::create_directories(*options.configDir, ec);
    }
    // Only standard input is asked: with the output sent to a file, the keys are still read raw.
    const bool terminal = ::isatty(STDIN_FILENO) != 0;
    ::signal(SIGPIPE, SIG_IGN);

    tty::Output out(writeOut);
    SdlSound sdl;
    // A script without the option is told every operation, as only "played" selects the short form
    // below; with --show-sounds=short it gets the short form too.
    const bool tellSounds = options.showSounds != SoundsShown::unasked || !terminal;
    ToldSound sound(sdl, sdl,
                    tellSounds ? std::function<void(const std::string&)>(
                                     [&out](const std::string& line) { out.line(line); })
                               : std::function<void(const std::string&)>());
    tty::TtyFrontEnd frontEnd(out);
    kit::PlayerFrontEnd sides{frontEnd, frontEnd.questions(), sound, sound};
    // The text is only printed here; this function does not touch the system's clipboard.
    sides.setClipboard = [&out](const std::string& text) { out.print("【剪贴板】" + text + "\n\n"); };
    sides.openAddress = [&out](const std::string& address) {
        const std::string target =
            kit::gameFileOrAddress(address, QCoreApplication::applicationDirPath().toStdString());
        // Printed before the opening, so the player can read what was asked for whatever the
        // desktop does with it.
        out.print("【打开】" + target + "\n\n");
        openWithDesktop(target);
    };
    // Built after the front end and the sound, which it is given to use, and so destroyed before
    // them.
    kit::PlayerSide player(
        std::move(sides),
        kit::PlayerSettings{*options.configDir, options.identity, options.seed, options.server});
    client::GameClient& session = player.game();
    TcpLink& link = player.link();
    if (tellSounds)
        session.tellPlayback([&out](const std::string& line) { out.line(line); },
                             options.showSounds == SoundsShown::played ? client::PlaybackTelling::soundsPlayed
                                                                       : client::PlaybackTelling::everyOperation);
    // The front end is needed to build the player, and the player's session is needed by the front
    // end. It therefore starts without a game and gets it here, before any input or onStart.
    frontEnd.attach(session);
    frontEnd.setRefusal([&sound] { sound.playSound("ban"); });

    // The first call wins: later ones return at once and cannot change the status. leaving is set
    // before the flush, so no further key or script line is handled from then on. exit only asks
    // the event loop to end; the cleanup follows after exec.
    auto quit = [&link](int status) {
        if (leaving) return;
        leaving = true;
        link.flush(1000);
        QCoreApplication::exit(status);
    };
    frontEnd.setQuit([&quit] { quit(0); });

    // At most one of the two is filled, as only one may read standard input.
    std::optional<TerminalInput> keys;
    std::optional<ScriptInput> script;
    if (terminal) {
        enterRawMode();
        out.print("三国Zorv 终端版：按 ? 查看按键，Alt+F 打开文件菜单。\n\n");
        keys.emplace(frontEnd);
    } else {
        script.emplace(frontEnd, out, quit);
    }
    // Runs once the input is connected; the notifiers report only from a running event loop.
    session.onStart();
    const int status = app.exec();
    // Done before the session is stopped, so the terminal is usable again even if stopping takes
    // time.
    restoreTerminal();
    // What is printed while the player stops must no longer reach the listener.
    out.setListener({});
    player.stop();
    return status;
}
