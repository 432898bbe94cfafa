// sanguo-bot against the real sanguo-server on a free loopback port: two bots
// that challenge fight a whole battle, keep their passwords and continue their
// games; a player at sanguo-tty challenges a bot and is accepted.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "harness.h"
#include "tty_process.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// sanguo-bot in a child process, its log lines read back; every wait has a limit.
class BotProcess {
public:
    // In `folder` (its current folder) when one is given, with $XDG_STATE_HOME set to `stateHome`.
    explicit BotProcess(std::vector<std::string> options, const std::filesystem::path& folder = {},
                        const std::filesystem::path& stateHome = {}) {
        int err[2];
        if (::pipe2(err, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
        }
        options.insert(options.begin(), SANGUO_BOT_PATH);
        std::vector<char*> argv;
        for (auto& a : options) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(err[1], STDERR_FILENO);
            if (!folder.empty() && ::chdir(folder.c_str()) != 0) std::_Exit(126);
            if (!stateHome.empty()) ::setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
            ::execv(argv[0], argv.data());
            std::_Exit(127);
        }
        ::close(err[1]);
        err_ = err[0];
        ::fcntl(err_, F_SETFL, O_NONBLOCK);
    }
    ~BotProcess() {
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (err_ >= 0) ::close(err_);
    }
    // Waits until the log holds text after what the previous wait found.
    bool waitFor(std::string_view text, Millis timeout) {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            pump(0);
            if (const size_t at = log_.find(text, seen_); at != std::string::npos) {
                seen_ = at + text.size();
                return true;
            }
            if (Clock::now() >= deadline || exited()) return false;
            pump(50);
        }
    }
    // Counts the log lines holding text, without waiting.
    int count(std::string_view text) {
        pump(0);
        int n = 0;
        for (size_t at = log_.find(text); at != std::string::npos; at = log_.find(text, at + 1)) ++n;
        return n;
    }
    int stop(int signal, Millis timeout) {
        ::kill(pid_, signal);
        const auto deadline = Clock::now() + timeout;
        while (!exited() && Clock::now() < deadline) pump(20);
        pump(0);
        return status_;
    }
    const std::string& log() {
        pump(0);
        return log_;
    }

private:
    void pump(int ms) {
        pollfd fd{err_, POLLIN, 0};
        ::poll(&fd, 1, ms);
        char buffer[65536];
        for (ssize_t n; (n = ::read(err_, buffer, sizeof buffer)) > 0;) log_.append(buffer, static_cast<size_t>(n));
    }
    bool exited() {
        if (status_ >= 0) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }

    pid_t pid_ = -1;
    int err_ = -1;
    std::string log_;
    size_t seen_ = 0;
    int status_ = -1;
};

std::string address(const ServerProcess& server) { return "127.0.0.1:" + std::to_string(server.port()); }

// The server's ledger lines by nickname: "gold TAB generals". (Not the score: the loser's report
// after his general fell names a general he no longer owns, and the server drops it with its
// score; the soak shows that difference.)
std::map<std::string, std::string> ledger(ServerProcess& server) {
    const size_t from = server.output().size();
    server.command("ledger");
    EXPECT_TRUE(server.waitForOutput("faults\n"));
    std::map<std::string, std::string> out;
    std::istringstream lines(server.output().substr(from));
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("player\t")) continue;
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
        if (f.size() < 7) continue;
        out[f[2]] = f[4] + "\t" + (f.size() > 7 ? f[7] : "");
    }
    return out;
}

TEST(BotRoads, TwoChallengingBotsFightAWholeBattleKeepTheServersFiguresAndContinueTheirGames) {
    ServerProcess server;
    TempFolder folder;
    const std::string state = (folder.path() / "bots.state").string();
    const std::string report = (folder.path() / "report.json").string();
    std::vector<std::string> options = {"--server", address(server), "--count", "2", "--name", "甲", "--seed", "5",
                                        "--challenge", "--state-file", state, "--report", report};
    int restarted = 0;  // bots out of the game, which start a new one
    {
        BotProcess bots(options);
        ASSERT_TRUE(bots.waitFor("battle begins against", 30s)) << bots.log();
        // A whole battle: engagements fought to their end, then the battle over.
        ASSERT_TRUE(bots.waitFor("engagement ", 120s)) << bots.log();
        // (The loser may instead lose its last general: out of that game, it begins a new one.)
        ASSERT_TRUE(bots.waitFor("battle over", 240s)) << bots.log();
        EXPECT_EQ(bots.stop(SIGTERM, 150s), 0) << bots.log();
        EXPECT_EQ(bots.count("connection cut by the server"), 0) << bots.log();

        // Each bot's gold, score and army as the server keeps them.
        QJsonDocument figures = QJsonDocument::fromJson(QByteArray::fromStdString(readFile(report)));
        const QJsonArray list = figures.object()["bots"].toArray();
        ASSERT_EQ(list.size(), 2);
        // A bot with an army has the gold and generals the server gives it; one that lost
        // every general is out of the game, and the server has forgotten it.
        std::map<std::string, std::string> theirs;
        int outOfGame = 0;
        for (const auto& v : list) {
            const QJsonObject b = v.toObject();
            EXPECT_FALSE(b["inBattle"].toBool());
            // The server lists a player's generals in roster order.
            std::vector<int> numbers;
            for (const auto& g : b["generals"].toArray()) numbers.push_back(g.toInt());
            std::sort(numbers.begin(), numbers.end());
            std::string generals;
            for (int n : numbers) generals += (generals.empty() ? "" : ",") + std::to_string(n);
            if (numbers.empty()) {
                ++outOfGame;
                continue;
            }
            theirs[b["nickname"].toString().toStdString()] = std::to_string(b["gold"].toInt()) + "\t" + generals;
        }
        EXPECT_GT(figures.object()["relayLatency"].toObject()["measured"].toInt(), 0);
        EXPECT_EQ(ledger(server), theirs);
        restarted = outOfGame;
    }
    // Two passwords kept; the bots continue their games with their armies.
    const std::string passwords = readFile(state);
    EXPECT_NE(passwords.find("甲1人机\t"), std::string::npos);
    EXPECT_NE(passwords.find("甲2人机\t"), std::string::npos);
    BotProcess again({"--server", address(server), "--count", "2", "--name", "甲", "--state-file", state});
    ASSERT_TRUE(again.waitFor("continues its game", 10s)) << again.log();
    ASSERT_TRUE(again.waitFor("logged in as player", 20s)) << again.log();
    // A bot that was out of the game when it stopped begins a new one; both are in again.
    ASSERT_TRUE(again.waitFor("logged in as player", 20s)) << again.log();
    EXPECT_EQ(again.count("continued game refused; starts a new game"), restarted) << again.log();
    EXPECT_EQ(again.stop(SIGINT, 30s), 0);
}

TEST(BotRoads, APlayerAtTheTerminalSeesTheBotMarkedChallengesItAndIsAccepted) {
    ServerProcess server;
    // No --state-file: the state folder's, and the one the bots used to keep in
    // their current folder is brought there.
    TempFolder folder;
    const std::filesystem::path stateFile = folder.path() / "state" / "sanguo" / "sanguo-bot.state";
    std::ofstream(folder.path() / "sanguo-bot.state") << "丙1人机\tkept-from-before\n";
    BotProcess bot({"--server", address(server), "--name", "乙", "--seed", "9", "--grace", "20"}, folder.path(),
                   folder.path() / "state");
    ASSERT_TRUE(bot.waitFor("logged in as player", 20s)) << bot.log();
    EXPECT_NE(bot.log().find("the state file moved from"), std::string::npos) << bot.log();
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "sanguo-bot.state"));

    TempFolder seat;
    TtyPlayer tty(seat.path(), "DISK-TTY");
    tty.send({"menu 新游戏", "type 刘备", "type " + address(server)});
    ASSERT_TRUE(tty.waitFor("连接服务器成功！")) << tty.output() << tty.errors();
    tty.send({"F1", "wait 当前战场上共有2位玩家"});
    ASSERT_TRUE(tty.waitFor("当前战场上共有2位玩家，请选择一位，按空格键查看信息，按回车键挑战对方！\n乙1人机\n刘备\n"))
        << tty.output();
    tty.send({"Down", "Enter"});
    ASSERT_TRUE(tty.waitFor("开始战斗！", 10s)) << tty.output();
    EXPECT_TRUE(bot.waitFor("accepts the challenge of 刘备", 5s)) << bot.log();
    EXPECT_TRUE(bot.waitFor("battle begins against 刘备", 5s)) << bot.log();
    // The bot sends its general into the field; the player hears him arrive.
    EXPECT_TRUE(bot.waitFor("into the field", 5s)) << bot.log();
    EXPECT_TRUE(tty.waitFor("♪ challenge", 10s)) << tty.output();

    // The news tells the bot by its mark too.
    server.command("news");
    EXPECT_TRUE(server.waitForOutput("乙1人机加入了本次三国Zorv大战！"));
    EXPECT_EQ(bot.stop(SIGTERM, 60s), 0) << bot.log();
    // Its password kept for the next run, beside the one brought over, for
    // its owner's eyes only; the server keeps both players.
    const std::string passwords = readFile(stateFile);
    EXPECT_NE(passwords.find("乙1人机\t"), std::string::npos) << passwords;
    EXPECT_NE(passwords.find("丙1人机\tkept-from-before"), std::string::npos) << passwords;
    EXPECT_EQ(std::filesystem::status(stateFile).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::map<std::string, std::string> players = ledger(server);
    EXPECT_EQ(players.count("乙1人机"), 1u);
    EXPECT_EQ(players.count("刘备"), 1u);
}

}  // namespace
}  // namespace e2e
