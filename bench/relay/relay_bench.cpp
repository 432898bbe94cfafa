// Relay benchmark.
//
// (a) One relay hop through the real sanguo-server (player A's "19" reaching
//     player B) against one hop through a minimal echo server (a message
//     reaching the echo server and coming back), both separate processes on
//     loopback with the same framing and the same Qt event loop. Target: the
//     relay hop at most 1.5 times the echo hop.
// (b) The server's own cost per relayed message, in process with ports that
//     do nothing, with 100 and with 100000 registered players. Target: the
//     large registry at most 1.25 times the small one.
//
// Usage: bench_relay [round trips for (a), default 20000] [relays for (b), default 200000]
// (bench_relay --echo PORT runs the echo server; the benchmark starts it itself.)

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/roster.h"
#include "protocol/fields.h"
#include "protocol/framing.h"
#include "protocol/gbk.h"
#include "server/battlefield_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace sanguo;

[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "bench_relay: %s\n", why.c_str());
    std::exit(1);
}

// ------------------------------------------------------------ echo server

int runEchoServer(int argc, char** argv, quint16 port) {
    QCoreApplication app(argc, argv);
    QTcpServer server;
    if (!server.listen(QHostAddress::Any, port)) return 1;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            auto decoder = std::make_shared<FrameDecoder>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, decoder] {
                const QByteArray data = socket->readAll();
                if (!decoder->feed(std::string_view(data.constData(), static_cast<size_t>(data.size())))) {
                    socket->abort();
                    return;
                }
                while (auto message = decoder->next()) {
                    const std::string frame = frameMessage(*message);
                    socket->write(frame.data(), static_cast<qint64>(frame.size()));
                }
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    return QCoreApplication::exec();
}

// ------------------------------------------------------------ processes and clients

int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    socklen_t n = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(fd);
    return ntohs(a.sin_port);
}

pid_t spawn(const std::vector<std::string>& args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // The server's log and commands are not part of the measure.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        std::_Exit(127);
    }
    return pid;
}

void stop(pid_t pid) {
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

class Peer {
public:
    explicit Peer(int port) {
        for (int attempt = 0; attempt < 200; ++attempt) {
            fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                const int one = 1;
                ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                return;
            }
            ::close(fd_);
            ::usleep(20000);  // the server is still starting
        }
        die("cannot connect to port " + std::to_string(port));
    }
    ~Peer() { ::close(fd_); }

    void send(const std::string& message) {
        const std::string frame = frameMessage(message);
        if (::send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) {
            die("send failed");
        }
    }
    std::string receive() {
        for (;;) {
            if (auto m = decoder_.next()) return *m;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0) die("no answer within 5 s");
            char buffer[65536];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) die("connection closed");
            decoder_.feed(std::string_view(buffer, static_cast<size_t>(n)));
        }
    }
    std::string expect(const std::string& prefix) {
        std::string m = receive();
        if (m.compare(0, prefix.size(), prefix) != 0) die("expected " + prefix + ", got " + m.substr(0, 40));
        return m;
    }

private:
    int fd_ = -1;
    FrameDecoder decoder_;
};

std::string gbkText(std::string_view utf8) { return toGbk(utf8).value_or(std::string(utf8)); }

std::string loginNew(const std::string& disk) {
    return "01" "01" + gbkText(padText("三国Zorv", 10) + padText("(V1.32", 10)) + disk;
}

// Median of per-batch figures: robust against a busy machine.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

constexpr int kBatches = 9;

// Seconds per echo hop (there and back once).
double echoHop(int port, int roundTrips) {
    Peer peer(port);
    const std::string message = "19     1     207" "1  1100";
    for (int i = 0; i < 1000; ++i) {
        peer.send(message);
        peer.receive();
    }
    std::vector<double> batches;
    for (int b = 0; b < kBatches; ++b) {
        const auto start = Clock::now();
        for (int i = 0; i < roundTrips / kBatches; ++i) {
            peer.send(message);
            peer.receive();
        }
        batches.push_back(std::chrono::duration<double>(Clock::now() - start).count() / (roundTrips / kBatches));
    }
    return median(batches);
}

// Seconds per relay hop: A's "19" to B, B's "19" back to A, two hops a round.
double relayHop(int port, int roundTrips) {
    Peer a(port), b(port);
    a.expect("01");
    b.expect("01");
    a.send(loginNew("bench-a"));
    const int na = std::stoi(a.expect("1704").substr(4));
    a.send("15" "BenchA");
    a.expect("1703");
    b.send(loginNew("bench-b"));
    const int nb = std::stoi(b.expect("1704").substr(4));
    b.send("15" "BenchB");
    b.expect("1703");
    a.send("16" "BenchB");
    b.expect("16");
    b.send("18" "BenchA");
    b.expect("1705");
    a.expect("1705");
    const std::string aToB = "19" + padNumber(na, 6) + padNumber(nb, 6) + "07" "1  1100";
    const std::string bToA = "19" + padNumber(nb, 6) + padNumber(na, 6) + "07" "1  2 95";
    auto round = [&] {
        a.send(aToB);
        b.receive();
        b.send(bToA);
        a.receive();
    };
    for (int i = 0; i < 1000; ++i) round();
    std::vector<double> batches;
    for (int k = 0; k < kBatches; ++k) {
        const auto start = Clock::now();
        for (int i = 0; i < roundTrips / kBatches; ++i) round();
        batches.push_back(std::chrono::duration<double>(Clock::now() - start).count() / (2.0 * (roundTrips / kBatches)));
    }
    return median(batches);
}

// ------------------------------------------------------------ in-process server

struct NullConnections final : Connections {
    std::size_t sent = 0;
    void send(const std::string&, const std::string& message) override { sent += message.size(); }
    void close(const std::string&) override {}
};
struct FixedRandom final : Random {
    std::uint32_t state = 1;
    int between(int a, int b) override {
        state = state * 1664525u + 1013904223u;
        return a + static_cast<int>((state >> 8) % static_cast<std::uint32_t>(b - a + 1));
    }
    void reseed() override {}
};
struct NullLog final : ServerLog {
    void line(std::string_view) override {}
};

// Seconds of server time per relayed message with `registered` players in the registry.
double serverCostPerRelay(int registered, int relays, const std::vector<GameObject>& roster) {
    NullConnections connections;
    FixedRandom random;
    NullLog log;
    BattlefieldServer server(connections, random, log, roster);
    server.startHosting(100, "192.0.2.1", "bench");
    // Offline players who registered earlier (as a restore from the backup leaves them).
    for (int i = 1; i <= registered - 2; ++i) {
        PlayerRecord p;
        p.nickname = "p" + std::to_string(i);
        p.diskId = "disk-" + std::to_string(i);
        p.gold = 500;
        server.state().appendEntry(std::move(p));
    }
    // The two fighters come in through the front door.
    const std::string ca = "10.0.0.1:5001", cb = "10.0.0.2:5002";
    server.onClientConnected(ca);
    server.onClientConnected(cb);
    server.onMessage(ca, loginNew("fighter-a"));
    server.onMessage(ca, "15" "FighterA");
    server.onMessage(cb, loginNew("fighter-b"));
    server.onMessage(cb, "15" "FighterB");
    server.onMessage(ca, "16" "FighterB");
    server.onMessage(cb, "18" "FighterA");
    const int na = server.state().index.byConnection(ca);
    const int nb = server.state().index.byConnection(cb);
    if (server.state().playerRegistry.count() != registered || server.state().playerRegistry.entry(na).mode != 1) {
        die("the fighters did not get into battle");
    }
    const std::string aToB = "19" + padNumber(na, 6) + padNumber(nb, 6) + "07" "1  1100";
    const std::string bToA = "19" + padNumber(nb, 6) + padNumber(na, 6) + "07" "1  2 95";
    for (int i = 0; i < 10000; ++i) {
        server.onMessage(ca, aToB);
        server.onMessage(cb, bToA);
    }
    const std::size_t before = connections.sent;
    std::vector<double> batches;
    for (int k = 0; k < kBatches; ++k) {
        const auto start = Clock::now();
        for (int i = 0; i < relays / kBatches / 2; ++i) {
            server.onMessage(ca, aToB);
            server.onMessage(cb, bToA);
        }
        batches.push_back(std::chrono::duration<double>(Clock::now() - start).count() / (2.0 * (relays / kBatches / 2)));
    }
    if (connections.sent == before) die("nothing was relayed");
    return median(batches);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--echo") == 0) {
        return runEchoServer(argc, argv, static_cast<quint16>(std::atoi(argv[2])));
    }
    const int roundTrips = argc > 1 ? std::max(kBatches, std::atoi(argv[1])) : 20000;
    const int relays = argc > 2 ? std::max(2 * kBatches, std::atoi(argv[2])) : 200000;
    ::signal(SIGPIPE, SIG_IGN);

    // (a)
    const int echoPort = freePort();
    const pid_t echo = spawn({"/proc/self/exe", "--echo", std::to_string(echoPort)});
    const double echoSeconds = echoHop(echoPort, roundTrips);
    stop(echo);
    const int serverPort = freePort();
    char dataDir[] = "/tmp/sanguo-bench-XXXXXX";
    if (::mkdtemp(dataDir) == nullptr) die("cannot make a data folder");
    const pid_t server = spawn({SANGUO_SERVER_PATH, "--port", std::to_string(serverPort), "--max-players", "10",
                                "--data-dir", dataDir});
    const double relaySeconds = relayHop(serverPort, roundTrips);
    stop(server);
    std::filesystem::remove_all(dataDir);
    std::printf("(a) one hop over loopback, median of %d batches of %d round trips\n", kBatches, roundTrips / kBatches);
    std::printf("    echo server:   %8.2f us\n", echoSeconds * 1e6);
    std::printf("    sanguo-server: %8.2f us\n", relaySeconds * 1e6);
    std::printf("    ratio relay/echo: %.3f (target <= 1.5)\n", relaySeconds / echoSeconds);

    // (b)
    const std::vector<GameObject> roster = buildGeneralRoster();
    const double small = serverCostPerRelay(100, relays, roster);
    const double large = serverCostPerRelay(100000, relays, roster);
    std::printf("(b) server cost per relayed message, median of %d batches of %d\n", kBatches, relays / kBatches);
    std::printf("    100 players:    %8.3f us\n", small * 1e6);
    std::printf("    100000 players: %8.3f us\n", large * 1e6);
    std::printf("    ratio 100000/100: %.3f (target <= 1.25)\n", large / small);
    return 0;
}
