// sanguo-tty on a real pseudo-terminal: raw keys as a terminal sends them,
// the menu by Alt+letter, Ctrl+C as a key of the game, the terminal given back.
// And the recommended servers read over HTTP from a page the test serves.

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "harness.h"
#include "tty_process.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// sanguo-tty with a pseudo-terminal as its standard input and output.
class TerminalPlayer {
public:
    TerminalPlayer(const std::filesystem::path& configDir, const std::string& identity) {
        std::vector<std::string> args = {SANGUO_TTY_PATH, "--config-dir", configDir.string(), "--identity", identity};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::execv(argv[0], argv.data());
            std::_Exit(127);
        }
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    ~TerminalPlayer() {
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }

    void press(std::string_view bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Waits for text after the previous find (line breaks as "\n").
    bool waitFor(std::string_view text, Millis timeout = kWait) {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            const std::size_t at = output_.find(text, seen_);
            if (at != std::string::npos) {
                seen_ = at + text.size();
                return true;
            }
            if (Clock::now() >= deadline) return false;
            pollfd p{master_, POLLIN, 0};
            ::poll(&p, 1, 50);
            char buffer[4096];
            ssize_t n;
            while ((n = ::read(master_, buffer, sizeof buffer)) > 0) {
                for (ssize_t i = 0; i < n; ++i) {
                    if (buffer[i] != '\r') output_ += buffer[i];
                }
            }
        }
    }
    const std::string& output() const { return output_; }

    int waitForExit(Millis timeout = kWait) {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return status_;
            }
            waitFor("\x01", Millis(20));
        }
        return -1;
    }
    void signal(int number) { ::kill(pid_, number); }
    termios modes() const {
        termios t{};
        ::tcgetattr(master_, &t);
        return t;
    }

private:
    pid_t pid_ = -1;
    int master_ = -1;
    int status_ = -1;
    std::string output_;
    std::size_t seen_ = 0;
};

TEST(TtyTerminal, RawKeysMenuByAltLetterCtrlCIsTheGamesAndTheTerminalIsGivenBackAtTheEndAndOnASignal) {
    ServerProcess server;
    TempFolder folder;
    TerminalPlayer t(folder.path(), "DISK-T");
    ASSERT_TRUE(t.waitFor("按 ? 查看按键")) << t.output();
    const termios before = t.modes();
    EXPECT_EQ(before.c_lflag & (ECHO | ICANON | ISIG), 0u);  // raw while it runs

    t.press("\x1b" "f");  // Alt+F, as a terminal sends it
    ASSERT_TRUE(t.waitFor("【文件(F)】\n1. 从推荐服务器IP进入新游戏或继续游戏(I)  Ctrl+I\n2. 新游戏_首次连接服务器(N)  Ctrl+N\n"))
        << t.output();
    t.press("\x1b[B\x1b[B");  // Down, Down: the item reached is read
    ASSERT_TRUE(t.waitFor("1. 从推荐服务器IP进入新游戏或继续游戏(I)  Ctrl+I\n2. 新游戏_首次连接服务器(N)  Ctrl+N\n"));
    t.press("\r");
    ASSERT_TRUE(t.waitFor("【输入昵称】请先给自己取一个昵称")) << t.output();
    t.press("赵x\x7f云\r");  // typed, with a Backspace
    ASSERT_TRUE(t.waitFor("【输入地址】请输入服务器IP地址\n> ")) << t.output();
    t.press("127.0.0.1:" + std::to_string(server.port()) + "\r");
    ASSERT_TRUE(t.waitFor("连接服务器成功！")) << t.output();
    EXPECT_EQ(t.output().find("♪"), std::string::npos);  // sounds are heard, not printed, on a terminal

    t.press("\x03");  // Ctrl+C: 继续游戏, no longer available once logged in; the program lives on
    ASSERT_TRUE(t.waitFor("继续游戏_重连服务器(C)（不可用）")) << t.output();
    t.press("\x1b[11~");  // F1
    ASSERT_TRUE(t.waitFor("当前战场上共有1位玩家")) << t.output();
    t.press("\x1b[B");
    ASSERT_TRUE(t.waitFor("赵云\n")) << t.output();
    t.press("\x1b" "f6");  // 文件, 退出游戏
    EXPECT_EQ(t.waitForExit(), 0) << t.output();
    const termios after = t.modes();
    EXPECT_EQ(after.c_lflag & (ECHO | ICANON | ISIG), static_cast<tcflag_t>(ECHO | ICANON | ISIG));

    // Ended by a signal, it gives the terminal back too.
    TerminalPlayer killed(folder.path(), "DISK-T");
    ASSERT_TRUE(killed.waitFor("按 ? 查看按键")) << killed.output();
    killed.signal(SIGTERM);
    EXPECT_EQ(killed.waitForExit(), 128 + SIGTERM);
    EXPECT_EQ(killed.modes().c_lflag & (ECHO | ICANON | ISIG), static_cast<tcflag_t>(ECHO | ICANON | ISIG));
}

// Serves one page over HTTP on a loopback port until destroyed.
class WebPage {
public:
    explicit WebPage(std::string body) : body_(std::move(body)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 4);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~WebPage() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    int port() const { return port_; }

private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            std::string request;
            char buffer[2048];
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 2000) <= 0) break;
                const ssize_t n = ::read(c, buffer, sizeof buffer);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=gbk\r\nContent-Length: " +
                                      std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
            [[maybe_unused]] const ssize_t sent = ::write(c, reply.data(), reply.size());
            ::close(c);
        }
    }

    std::string body_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(TtyWeb, RecommendedServersReadFromThePageInTheSettingsAndEnterStartsANewGameThere) {
    ServerProcess server;
    const std::string here = "127.0.0.1:" + std::to_string(server.port());
    // Slots 1 and 3 only; spaces inside an address are dropped.
    WebPage page(gbk("<html>论坛公告<br />\r\n[1号服务器地址] " + here + " [1]<br />\r\n[3号服务器地址]10.0.0.9[3]</html>"));
    TempFolder folder;
    std::ofstream(folder.path() / "settings.ini")
        << "[links]\nrecommendedServers=http://127.0.0.1:" << page.port() << "/forum.php?tid=283\n"
        << "home=http://127.0.0.1:" << page.port() << "/home\n";

    TtyPlayer tty(folder.path(), "DISK-W");
    tty.send({"menu 推荐服务器"});
    ASSERT_TRUE(tty.waitFor("以下是Velmora网公告贴中提供的2条服务器IP地址，您可以选择其中一个，按回车键进入新游戏，按空格键继续上次的游戏。\n" +
                            here + "\n10.0.0.9\n"))
        << tty.output() << tty.errors();
    tty.send({"Down", "Enter", "wait 输入昵称", "type 赵云"});
    ASSERT_TRUE(tty.waitFor(here + "\n")) << tty.output();
    ASSERT_TRUE(tty.waitFor("连接服务器成功！")) << tty.output() << tty.errors();
    EXPECT_EQ(tty.output().find("【输入地址】"), std::string::npos);  // the chosen address is not asked for

    // The community's home page of the settings, opened by F12: printed where there is no desktop.
    tty.send({"F12"});
    EXPECT_TRUE(tty.waitFor("【打开】http://127.0.0.1:" + std::to_string(page.port()) + "/home\n")) << tty.output();
}

}  // namespace
}  // namespace e2e
