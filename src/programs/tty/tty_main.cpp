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
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "programs/tty/script_line.h"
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

namespace {

using namespace sanguo;

constexpr int kUsageError = 2;
constexpr int kWaitFailed = 3;
constexpr int kWaitLimitMs = 20000;
// How long a lone ESC waits for the rest of a key's sequence.
constexpr int kEscapePauseMs = 60;

const char* const kUsage =
    "Usage: sanguo-tty [--config-dir DIR] [--identity TEXT] [--seed N] [--show-sounds[=short]]\n"
    "\n"
    "Plays 三国Zorv in a terminal, line by line, for terminal screen readers.\n"
    "\n"
    "  --config-dir DIR  folder of config.ini (default: the program's folder when\n"
    "                    it can be written, else ~/.config/sanguo)\n"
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
    "\n"
    "On a terminal press ? for the keys. When standard input is not a terminal,\n"
    "each line is one action: a key name (Enter, Space, Esc, Tab, Up, Down, PgUp,\n"
    "PgDn, Home, End, Ctrl+Home, Ctrl+End, Ctrl+5, F1 … F12, Ctrl+N …),\n"
    "menu TEXT, type TEXT, ok, cancel, yes, no, wait TEXT, sleep MS, quit.\n";

// What --show-sounds asks to be printed: nothing (unless standard input is not a
// terminal), every sound and every operation of the playback, or the sounds
// without the playback's moves.
enum class SoundsShown { unasked, everything, played };

struct Options {
    std::optional<std::filesystem::path> configDir;
    std::optional<std::string> identity;
    SoundsShown showSounds = SoundsShown::unasked;
    std::optional<std::uint32_t> seed;
};

int parseOptions(int argc, char** argv, Options& options) {
    auto fail = [](const std::string& message) {
        std::fprintf(stderr, "sanguo-tty: %s\n(see sanguo-tty --help)\n", message.c_str());
        return kUsageError;
    };
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::string value;
        bool hasValue = false;
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        if (name == "--help" || name == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (name == "--show-sounds") {
            if (hasValue && value != "short") return fail("--show-sounds takes no value, or =short");
            options.showSounds = hasValue ? SoundsShown::played : SoundsShown::everything;
            continue;
        }
        if (name != "--config-dir" && name != "--identity" && name != "--seed")
            return fail("unknown option " + std::string(argv[i]));
        if (!hasValue) {
            if (i + 1 >= argc) return fail(name + " needs a value");
            value = argv[++i];
        }
        if (name == "--config-dir") {
            std::error_code ec;
            std::filesystem::create_directories(value, ec);
            if (!std::filesystem::is_directory(value, ec)) {
                return fail("the folder \"" + value + "\" cannot be made");
            }
            options.configDir = std::filesystem::absolute(value);
        } else if (name == "--seed") {
            char* end = nullptr;
            errno = 0;
            const unsigned long long seed = std::strtoull(value.c_str(), &end, 10);
            if (value.empty() || value[0] == '-' || *end != '\0' || errno != 0 || seed > 0xFFFFFFFFull)
                return fail("--seed needs a whole number from 0 to 4294967295");
            options.seed = static_cast<std::uint32_t>(seed);
        } else {
            options.identity = value;
        }
    }
    return -1;
}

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
bool terminalRaw = false;

void restoreTerminal() {
    if (terminalRaw) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
    terminalRaw = false;
}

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
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0) return false;
    terminalRaw = true;
    std::atexit(restoreTerminal);
    for (int s : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGABRT, SIGSEGV}) ::signal(s, onFatalSignal);
    return true;
}

class TerminalInput {
public:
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
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
            QCoreApplication::exit(0);  // the terminal has gone
            notifier_->setEnabled(false);
            return;
        }
        deliver(decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n))));
        if (decoder_.pending()) escapePause_.start(kEscapePauseMs);
    }
    void deliver(const std::vector<tty::TermKey>& keys) {
        for (const tty::TermKey& k : keys) {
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

class ScriptRunner {
public:
    ScriptRunner(tty::TtyFrontEnd& frontEnd, tty::Output& out, std::function<void(int)> quit)
        : frontEnd_(frontEnd), out_(out), quit_(std::move(quit)) {
        ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
        notifier_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] { read(); });
        waitLimit_.setSingleShot(true);
        QObject::connect(&waitLimit_, &QTimer::timeout, [this] {
            std::fprintf(stderr, "sanguo-tty: line %d: waited %d s for \"%s\"; it was not printed\n", waitLine_,
                         kWaitLimitMs / 1000, waitingFor_->c_str());
            quit_(kWaitFailed);
        });
        out_.setListener([this] {
            if (waitingFor_ && !checkScheduled_ && found()) {
                // The next action runs after the event that printed, never inside it.
                checkScheduled_ = true;
                QTimer::singleShot(0, [this] {
                    checkScheduled_ = false;
                    run();
                });
            }
        });
    }

private:
    void read() {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n > 0) {
                pending_.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0) {
                ended_ = true;
                notifier_->setEnabled(false);
            } else if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (std::size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
            lines_.push_back(pending_.substr(0, nl));
            pending_.erase(0, nl + 1);
        }
        if (ended_ && !pending_.empty()) {
            lines_.push_back(pending_);
            pending_.clear();
        }
        run();
    }

    // Whether the awaited text has been printed since the last wait found its own.
    bool found() const { return out_.all().find(*waitingFor_, mark_) != std::string::npos; }
    // The wait is over: the next wait looks after the text this one found.
    void stopWaiting() {
        mark_ = out_.all().find(*waitingFor_, mark_) + waitingFor_->size();
        waitingFor_.reset();
        waitLimit_.stop();
    }

    void run() {
        if (sleeping_ || running_) return;
        running_ = true;
        if (waitingFor_) {
            if (!found()) {
                running_ = false;
                return;
            }
            stopWaiting();
        }
        while (!lines_.empty() && !waitingFor_ && !sleeping_ && !leaving) {
            const std::string line = lines_.front();
            lines_.pop_front();
            ++lineNumber_;
            perform(line);
        }
        running_ = false;
        if (lines_.empty() && ended_ && !waitingFor_ && !sleeping_ && !leaving) quit_(0);
    }

    void perform(const std::string& line) {
        const tty::ScriptAction a = tty::parseScriptLine(line);
        auto complain = [&](const std::string& why) {
            std::fprintf(stderr, "sanguo-tty: line %d: %s\n", lineNumber_, why.c_str());
        };
        using A = tty::ScriptAction;
        switch (a.kind) {
            case A::none: break;
            case A::invalid: complain(a.error); break;
            case A::press: frontEnd_.pressKey(a.key); break;
            case A::menu:
                if (!frontEnd_.chooseMenu(a.text)) complain("no menu item contains \"" + a.text + "\"");
                break;
            case A::type:
                if (!frontEnd_.typeAnswer(a.text)) complain("no input box is open for: " + line);
                break;
            case A::ok:
            case A::cancel:
            case A::yes:
            case A::no: {
                const Button b = a.kind == A::ok       ? Button::ok
                                         : a.kind == A::cancel ? Button::cancel
                                         : a.kind == A::yes    ? Button::yes
                                                               : Button::no;
                if (!frontEnd_.answer(b)) complain("no open box has the button of: " + line);
                break;
            }
            case A::wait:
                waitingFor_ = a.text;
                waitLine_ = lineNumber_;
                if (found()) {
                    stopWaiting();
                } else {
                    waitLimit_.start(kWaitLimitMs);
                }
                break;
            case A::sleep:
                sleeping_ = true;
                QTimer::singleShot(a.milliseconds, [this] {
                    sleeping_ = false;
                    run();
                });
                break;
            case A::help: frontEnd_.printHelp(); break;
            case A::quit:
                lines_.clear();
                ended_ = true;
                quit_(0);
                break;
        }
    }

    tty::TtyFrontEnd& frontEnd_;
    tty::Output& out_;
    std::function<void(int)> quit_;
    QSocketNotifier* notifier_;
    QTimer waitLimit_;
    std::string pending_;
    std::deque<std::string> lines_;
    bool ended_ = false;
    bool sleeping_ = false;
    bool running_ = false;
    bool checkScheduled_ = false;
    std::optional<std::string> waitingFor_;
    std::size_t mark_ = 0;
    int lineNumber_ = 0;
    int waitLine_ = 0;
};

// A relative address is a file of the game (the help page) beside its sounds.
std::string fileOrAddress(const std::string& address) {
    if (address.find("://") != std::string::npos || address.find(':') != std::string::npos) return address;
    const std::filesystem::path path = address;
    if (path.is_absolute()) return address;
    std::error_code ec;
    for (const std::filesystem::path& dir : {findAssetsDirectory(), findAssetsDirectory() / ".."}) {
        if (std::filesystem::exists(dir / path, ec)) return (dir / path).lexically_normal().string();
    }
    return address;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const int status = parseOptions(argc, argv, options); status >= 0) return status;

    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    QCoreApplication app(argc, argv);
    const bool terminal = ::isatty(STDIN_FILENO) != 0;
    ::signal(SIGPIPE, SIG_IGN);

    tty::Output out(writeOut);
    SdlSound sdl;
    const bool tellSounds = options.showSounds != SoundsShown::unasked || !terminal;
    ToldSound sound(sdl, sdl,
                    tellSounds ? std::function<void(const std::string&)>(
                                     [&out](const std::string& line) { out.line(line); })
                               : std::function<void(const std::string&)>());
    IniSettings settings(options.configDir.value_or(
        defaultConfigDirectory(QCoreApplication::applicationDirPath().toStdString())));
    tty::TtyFrontEnd frontEnd(out);
    TcpLink link;
    // The clock seeds the game's random numbers; --seed fixes them for a test or a replay.
    std::unique_ptr<Random> random;
    if (options.seed)
        random = std::make_unique<SeededRandom>(*options.seed);
    else
        random = std::make_unique<ClockRandom>();
    client::GameClient* game = nullptr;
    ClientClock clock([&game] {
        if (game) game->onTick();
    });
    QtSystem::Hooks hooks;
    hooks.setClipboard = [&out](const std::string& text) { out.print("【剪贴板】" + text + "\n\n"); };
    hooks.openAddress = [&out](const std::string& address) {
        const std::string target = fileOrAddress(address);
        out.print("【打开】" + target + "\n\n");
        openWithDesktop(target);
    };
    hooks.httpPage = [&game](int id, bool ok, std::string_view bytes) {
        if (game) game->onHttpPage(id, ok, bytes);
    };
    QtSystem system(std::move(hooks), options.identity);

    client::GameClient session(client::ClientPorts{frontEnd, frontEnd.questions(), link, clock, settings, system, sound, sound,
                                                   *random});
    game = &session;
    if (tellSounds)
        session.tellPlayback([&out](const std::string& line) { out.line(line); },
                             options.showSounds == SoundsShown::played ? client::PlaybackTelling::soundsPlayed
                                                                       : client::PlaybackTelling::everyOperation);
    frontEnd.attach(session);
    frontEnd.setRefusal([&sound] { sound.playSound("ban"); });
    ForwardLinkEvents<client::GameClient> events(session);
    link.setEvents(&events);

    auto quit = [&link](int status) {
        if (leaving) return;
        leaving = true;
        link.flush(1000);
        QCoreApplication::exit(status);
    };
    frontEnd.setQuit([&quit] { quit(0); });

    std::optional<TerminalInput> keys;
    std::optional<ScriptRunner> script;
    if (terminal) {
        enterRawMode();
        out.print("三国Zorv 终端版：按 ? 查看按键，Alt+F 打开文件菜单。\n\n");
        keys.emplace(frontEnd);
    } else {
        script.emplace(frontEnd, out, quit);
    }
    session.onStart();
    const int status = app.exec();
    restoreTerminal();
    out.setListener({});
    link.setEvents(nullptr);
    clock.setPeriod(0);
    game = nullptr;
    return status;
}
