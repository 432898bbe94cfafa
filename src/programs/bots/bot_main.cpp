// sanguo-bot: practice opponents for a battlefield. N players, each its own
// connection and GameClient played by rules instead of keys, all on one event
// loop. One log line per event that matters on standard error.

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>


#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "programs/bots/bot_options.h"
#include "kit/command_line.h"
#include "bot/bot_names.h"
#include "bot/bot_player.h"
#include "bot/bot_state.h"
#include "bot/relay_meter.h"
#include "platform/client_clock.h"
#include "platform/stop_signals.h"
#include "platform/tcp_link.h"
#include "platform/user_folders.h"

namespace {

using namespace sanguo;

// Microseconds on the steady clock, which changes to the system time don't move. The origin is
// arbitrary, so only differences between two readings mean anything; the relay timings and the
// stop deadline rely on that.
std::int64_t nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string timeText() { return QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss").toStdString(); }

// An empty `who` marks a line of the program itself and drops the colon: with "bot1" the line
// reads "time bot1: text", without a name "time text".
void logLine(const std::string& who, const std::string& line) {
    std::fprintf(stderr, "%s %s%s%s\n", timeText().c_str(), who.c_str(), who.empty() ? "" : ": ", line.c_str());
}

// A password of 8 letters and digits, not to be guessed from the seed.
std::string newPassword() {
    static std::random_device device;
    // 32 characters, with l, o, 0 and 1 left out. `sizeof` also counts the closing NUL, hence the
    // minus 1; as 32 divides the device's 32-bit range exactly, the remainder favours no
    // character.
    static const char letters[] = "abcdefghijkmnpqrstuvwxyz23456789";
    std::string out;
    for (int i = 0; i < 8; ++i) out += letters[device() % (sizeof letters - 1)];
    return out;
}

// The link of one bot: the tty's TCP link with the game's framing, the relay's
// messages timed on their way out and in.
class MeteredLink final : public Link, public LinkEvents {
public:
    // The link registers itself for the TCP link's events before anything can connect. Its bot
    // must be attached before connect(), since the event handlers use `bot_` without a null check.
    MeteredLink(bot::RelayMeter& meter) : meter_(meter) { tcp_.setEvents(this); }
    void attach(bot::BotPlayer* bot) { bot_ = bot; }

    void connect(const std::string& host, int port) override { tcp_.connect(host, port); }
    bool send(std::string_view m) override {
        // Stamped before the write, so the time spent in the TCP link's send counts towards the
        // latency; a message is metered even if the send then returns false.
        meter_.sent(m, nowUs());
        return tcp_.send(m);
    }
    void close() override { tcp_.close(); }
    void flush() { tcp_.flush(500); }

    void onConnected() override { bot_->onConnected(); }
    void onMessage(std::string_view m) override {
        // Metered before the bot sees the message, so the bot's own handling is not in the
        // latency, and the player number is the one it held when the message arrived.
        meter_.received(bot_->session().localPlayer().playerNumber, m, nowUs());
        bot_->onMessage(m);
    }
    void onClosed() override { bot_->onClosed(); }

private:
    bot::RelayMeter& meter_;
    TcpLink tcp_;
    bot::BotPlayer* bot_ = nullptr;
};

// One bot with what it runs on. Members are destroyed in reverse order, so the bot goes before the
// clock and the link it was built on; keep this order.
struct Seat {
    std::unique_ptr<MeteredLink> link;
    std::unique_ptr<ClientClock> clock;
    std::unique_ptr<bot::BotPlayer> bot;
};

// sanguo-bot.state in the state folder; one left in the current folder,
// where the bots used to keep it, is brought there once.
std::string defaultStateFile() {
    // `from` is relative, so it means the folder the program was started in. When nothing was
    // moved and `failure` stays empty, nothing is logged; in every case the path in the state
    // folder is the one returned.
    const std::filesystem::path to = userStateFolder() / "sanguo-bot.state", from = "sanguo-bot.state";
    std::error_code ec;
    if (std::filesystem::exists(from, ec)) {
        std::string failure;
        if (moveUnlessNewer(from, to, failure))
            logLine("", "sanguo-bot: the state file moved from " + std::filesystem::absolute(from, ec).string() +
                            " to " + to.string());
        else if (!failure.empty())
            logLine("", "sanguo-bot: " + failure);
    }
    return to.string();
}

// A file that cannot be opened gives an empty map, as on a first run; the bots then start without
// a stored password.
bot::BotPasswords readState(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return bot::parseBotState(file.readAll().toStdString());
}

// The bots' passwords, for their owner's eyes only.
bool writeState(const std::string& path, const bot::BotPasswords& passwords) {
    std::error_code ignored;
    // An error here is ignored because a folder that is really missing makes the open below fail.
    // A bare file name has an empty parent path and needs no folder.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return false;
    // The permissions are narrowed while the file is still empty, so the passwords are never
    // written to a more widely readable one. Returning without commit() discards the temporary
    // file and leaves the old state as it was.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) return false;
    const std::string text = bot::formatBotState(passwords);
    file.write(text.data(), static_cast<qint64>(text.size()));
    // Puts the new file in place of the old one; it also returns false if the write before it
    // failed.
    return file.commit();
}

QJsonObject botFigures(const bot::BotPlayer& b) {
    const PlayerRecord& me = b.session().localPlayer();
    QJsonArray generals;
    for (const GameObject& g : b.session().myGenerals()) generals.append(g.number());
    const bot::BotTally& t = b.tally();
    QJsonObject o;
    o["nickname"] = QString::fromStdString(b.nickname());
    o["player"] = me.playerNumber;
    o["loggedIn"] = b.session().loggedIn();
    o["closed"] = b.closed();
    o["inBattle"] = b.inBattle();
    o["gold"] = me.gold;
    o["score"] = me.score;
    o["generals"] = generals;
    o["battles"] = t.battles;
    o["engagementsWon"] = t.engagementsWon;
    o["engagementsLost"] = t.engagementsLost;
    o["relaysReceived"] = t.relaysReceived;
    o["challengesSent"] = t.challengesSent;
    o["unexpectedCloses"] = t.unexpectedCloses;
    o["newGames"] = t.newGames;
    o["logins"] = t.logins;
    return o;
}

bool writeReport(const std::string& path, const std::vector<Seat>& seats, const bot::RelayMeter& meter) {
    QJsonArray bots;
    for (const Seat& s : seats) bots.append(botFigures(*s.bot));
    QJsonObject relay;
    // The casts pick a type QJsonValue can be built from; a bare size_t would be ambiguous between
    // its number constructors.
    relay["measured"] = static_cast<qint64>(meter.latencies().size());
    relay["p50Us"] = static_cast<qint64>(meter.percentile(50));
    relay["p99Us"] = static_cast<qint64>(meter.percentile(99));
    QJsonObject root;
    root["bots"] = bots;
    root["relayLatency"] = relay;
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(QJsonDocument(root).toJson());
    return file.commit();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const BotOptionsResult parsed = parseBotOptions(arguments);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "sanguo-bot: %s\n(see sanguo-bot --help)\n", parsed.error.c_str());
        return 2;
    }
    BotOptions options = parsed.options;
    if (options.help) {
        std::fputs(kBotUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("sanguo-bot %.*s\n", static_cast<int>(kit::gameVersion().size()), kit::gameVersion().data());
        return 0;
    }

    QCoreApplication app(argc, argv);
    // Writing to a connection the peer has closed then fails with an error instead of ending the
    // whole process and every other bot with it.
    std::signal(SIGPIPE, SIG_IGN);
    // Signals are taken from the start; they count once the bots are set up.
    std::function<void(int)> onStopSignal = [](int) {};
    // The handler is captured by reference, so the function assigned to `onStopSignal` further
    // down takes effect without installing the signals again.
    StopSignals stopSignals([&onStopSignal](int signal) { onStopSignal(signal); });
    if (!stopSignals.installed()) return 1;

    const std::uint32_t seed =
        options.seed.value_or(static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    // The seed is logged even when it came from the clock, so that a run's seed can be given again
    // as an option.
    logLine("", "sanguo-bot: " + std::to_string(options.count) + " bots at " + options.server + ", seed " +
                    std::to_string(seed) + (options.challenge ? ", challenging" : ""));

    // Called only when no path was given, because it may also move an old state file.
    if (options.stateFile.empty()) options.stateFile = defaultStateFile();
    bot::BotPasswords passwords = readState(options.stateFile);
    bot::RelayMeter meter;
    std::vector<Seat> seats(static_cast<size_t>(options.count));
    for (int i = 0; i < options.count; ++i) {
        Seat& seat = seats[static_cast<size_t>(i)];
        const std::string nickname = *bot::botNickname(options.prefix, i + 1);
        bot::BotSetup setup;
        setup.nickname = nickname;
        setup.address = options.server;
        setup.challenge = options.challenge;
        // Each bot gets its own seed: with seed 10 the first three have 10, 7929 and 15848. The
        // arithmetic is unsigned and wraps round harmlessly.
        setup.seed = seed + static_cast<std::uint32_t>(i) * 7919u;
        setup.startedAt = timeText();
        if (auto it = passwords.find(nickname); it != passwords.end()) setup.password = it->second;
        seat.link = std::make_unique<MeteredLink>(meter);
        // The clock needs its callback before the bot exists, and the bot needs the clock. This
        // slot breaks the circle: it stays null, and ticks are ignored, until the bot is stored in
        // it.
        bot::BotPlayer** self = new bot::BotPlayer*(nullptr);  // lives as long as the program
        seat.clock = std::make_unique<ClientClock>([self] {
            if (*self) (*self)->onTick();
        });
        seat.bot = std::make_unique<bot::BotPlayer>(
            setup, *seat.link, *seat.clock, [nickname](const std::string& line) { logLine(nickname, line); },
            newPassword, [&passwords, &options, nickname](const std::string& password) {
                // The map is shared by all bots and the whole file is rewritten each time, so
                // entries of nicknames not playing in this run are kept.
                passwords[nickname] = password;
                if (!writeState(options.stateFile, passwords))
                    logLine(nickname, "cannot write the state file " + options.stateFile);
            });
        *self = seat.bot.get();
        seat.link->attach(seat.bot.get());
    }

    // The bots join one after another, a tenth of a second apart.
    for (size_t i = 0; i < seats.size(); ++i)
        QTimer::singleShot(static_cast<int>(i) * 100, &app, [&seats, i] { seats[i].bot->start(); });

    bool stopping = false;
    QTimer watch;
    std::int64_t stopDeadline = 0, stoppedAt = 0;
    // The waiting bots are counted and the report is written before the links are closed, so both
    // show the bots as they stood at the stop.
    auto finish = [&] {
        int waiting = 0;
        for (const Seat& s : seats)
            if (s.bot->inBattle() && !s.bot->closed()) ++waiting;
        if (!options.report.empty() && !writeReport(options.report, seats, meter))
            logLine("", "cannot write the report " + options.report);
        for (Seat& s : seats) s.link->flush();
        for (Seat& s : seats) s.link->close();
        logLine("", "stopped; " + std::to_string(waiting) + " bots still in a battle; relay latency p50 " +
                        std::to_string(meter.percentile(50)) + " us, p99 " + std::to_string(meter.percentile(99)) +
                        " us over " + std::to_string(meter.latencies().size()) + " messages");
        app.exit(0);
    };
    auto stopAll = [&](const std::string& why) {
        // The time limit and a signal can both lead here; only the first sets the deadline, so a
        // later call cannot extend it.
        if (stopping) return;
        stopping = true;
        logLine("", "stopping (" + why + "): battles under way are finished first");
        stoppedAt = nowUs();
        // In microseconds, like nowUs(): a grace of 60 seconds puts the deadline 60,000,000 after
        // `stoppedAt`.
        stopDeadline = stoppedAt + static_cast<std::int64_t>(options.graceSeconds) * 1000000;
        for (Seat& s : seats) s.bot->stop();
        watch.start(200);
    };
    // Polled every 200 ms once stopping. If all bots are done after 0.3 s, the end still waits for
    // the first tick at or past one second; the deadline ends it regardless, even with battles
    // open or a grace shorter than that second.
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        bool all = true;
        for (const Seat& s : seats) all = all && s.bot->finished();
        // A second at least, for the answers to the last requests (a recruit) to arrive.
        if ((all && nowUs() - stoppedAt >= 1000000) || nowUs() >= stopDeadline) finish();
    });

    onStopSignal = [&](int signal) {
        // This also holds when the time limit began the stop: the first signal after it already
        // ends the program without waiting for battles.
        if (stopping) return finish();  // a second signal: at once
        stopAll(StopSignals::name(signal));
    };
    // Zero or less means no time limit. When the time is up the bots stop as they do on a first
    // signal, with the same grace.
    if (options.minutes > 0)
        QTimer::singleShot(static_cast<int>(options.minutes * 60000), &app, [&] { stopAll("time is up"); });

    return app.exec();
}
