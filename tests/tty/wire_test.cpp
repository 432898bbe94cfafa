// The wire between sanguo-tty and a battlefield: a host built to the unframed
// wire of the game's rules carries a new player to his first general and sees
// exactly the game's bytes from him; with our own sanguo-server the two agree
// on frames, as a proxy between them records.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "harness.h"
#include "players.h"
#include "protocol/framing.h"
#include "protocol/wire.h"
#include "tty_process.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// A socket listening on a free loopback port.
int listenOnLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ADD_FAILURE() << "cannot listen on loopback";
    }
    port = ntohs(address.sin_port);
    return fd;
}

int acceptWithin(int listener, Millis timeout) {
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return -1;
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// What one read brings within the time: on the unframed wire, one message.
std::optional<std::string> readOnce(int fd, Millis timeout) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
    char buffer[65536];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
}

void writeAll(int fd, std::string_view bytes) {
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// A host that knows only the unframed wire: it greets with the bare "01" and no offer, and
// answers each message in a write of its own.
TEST(TtyWire, AnUnframedHostCarriesANewPlayerToHisFirstGeneral) {
    int port = 0;
    const int listener = listenOnLoopback(port);
    TempFolder folder;
    const std::string identity = "DISK-U 0001";
    TtyPlayer tty(folder.path(), identity);
    tty.send({"menu 新游戏", "type 赵云迷", "type 127.0.0.1:" + std::to_string(port)});
    const int host = acceptWithin(listener, kWait);
    ASSERT_GE(host, 0) << tty.output() << tty.errors();
    writeAll(host, "01");

    EXPECT_EQ(readOnce(host, kWait), loginMessage("01", identity));  // exactly the game's bytes
    writeAll(host, "1704" "1");
    EXPECT_EQ(readOnce(host, kWait), "15" + gbk("赵云迷"));
    writeAll(host, "1703" "5");
    EXPECT_TRUE(tty.waitFor("连接服务器成功！")) << tty.output() << tty.errors();
    EXPECT_TRUE(tty.waitFor("共有1名将领")) << tty.output();
    EXPECT_EQ(readOnce(host, 300ms), std::nullopt);  // nothing more, nothing framed
    ::close(host);
    ::close(listener);
}

// Passes bytes both ways between a player and the server, and keeps what went each way.
class RecordingProxy {
public:
    explicit RecordingProxy(int serverPort) : serverPort_(serverPort) {
        listener_ = listenOnLoopback(port_);
        thread_ = std::thread([this] { run(); });
    }
    ~RecordingProxy() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }
    std::string toServer() {
        std::lock_guard lock(mutex_);
        return toServer_;
    }
    std::string toPlayer() {
        std::lock_guard lock(mutex_);
        return toPlayer_;
    }

private:
    void run() {
        int player = -1;
        while (!stop_ && (player = acceptWithin(listener_, 50ms)) < 0) {
        }
        if (player < 0) return;
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(serverPort_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            const int one = 1;
            ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            pollfd fds[2] = {{player, POLLIN, 0}, {server, POLLIN, 0}};
            bool open = true;
            while (!stop_ && open) {
                if (::poll(fds, 2, 50) <= 0) continue;
                for (int i = 0; i < 2 && open; ++i) {
                    if (fds[i].revents == 0) continue;
                    char buffer[65536];
                    const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
                    if (n <= 0) {
                        open = false;
                        break;
                    }
                    {
                        std::lock_guard lock(mutex_);
                        (i == 0 ? toServer_ : toPlayer_).append(buffer, static_cast<std::size_t>(n));
                    }
                    ::send(fds[1 - i].fd, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL);
                }
            }
        }
        ::close(server);
        ::close(player);
    }

    int serverPort_;
    int port_ = 0;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::string toServer_, toPlayer_;
};

// Our player and our server: the greeting with the offer, then frames both ways.
TEST(TtyWire, OurPlayerAndOurServerAgreeOnFrames) {
    ServerProcess server;
    RecordingProxy proxy(server.port());
    TempFolder folder;
    const std::string identity = "DISK-F 0001";
    TtyPlayer tty(folder.path(), identity);
    tty.send({"menu 新游戏", "type 关羽迷", "type 127.0.0.1:" + std::to_string(proxy.port())});
    ASSERT_TRUE(tty.waitFor("连接服务器成功！")) << tty.output() << tty.errors();
    ASSERT_TRUE(tty.waitFor("共有1名将领")) << tty.output();

    EXPECT_EQ(proxy.toServer(), sanguo::frameMessage(loginMessage("01", identity)) +
                                    sanguo::frameMessage("15" + gbk("关羽迷")));
    const std::string offered = "01" + std::string(sanguo::kFrameOffer);
    const std::string toPlayer = proxy.toPlayer();
    ASSERT_EQ(toPlayer.substr(0, offered.size()), offered);
    sanguo::FrameDecoder frames;
    ASSERT_TRUE(frames.feed(toPlayer.substr(offered.size())));
    EXPECT_EQ(frames.next(), "1704" "1");
    const std::optional<std::string> general = frames.next();
    ASSERT_TRUE(general.has_value());
    EXPECT_EQ(general->substr(0, 4), "1703");
    EXPECT_FALSE(frames.midFrame());
}

}  // namespace
}  // namespace e2e
