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
// (c) Saturation: messages a second from player A to player B through sanguo-server and through
//     a trivial epoll relay of frames, with the same two clients, batch by batch in turn: once
//     with one message in flight (A sends the next when B has the last), once with at most 32
//     sent but not yet received (A fills the window in one write whenever B has taken some).
//     Target: both ratios at least 0.7.
// (d) The unframed wire (a message is one send): one hop through sanguo-server with the messages
//     spaced beyond the server's gap between two writes to one peer, so the gap does not bite (beside
//     the same hop framed, spaced alike), and
//     relays from A to B with one in flight, where it does: each write to B waits its gap. B's
//     reads that held more than one message are counted (a reader that reads at once has none).
//
// Usage: bench_relay [round trips for (a), default 30000] [relays for (b), default 300000]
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
#include <sys/epoll.h>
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
#include <tuple>
#include <utility>
#include <vector>

#include "data/roster.h"
#include "protocol/fields.h"
#include "protocol/framing.h"
#include "protocol/gbk.h"
#include "protocol/wire.h"
#include "ports/seeded_random.h"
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

// A player's connection: framed (it takes the greeting with the frame offer, then speaks frames)
// or unframed (a send is a message, a read is a message).
class Peer {
public:
    explicit Peer(int port, Wire wire = Wire::Framed) : wire_(wire) {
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
    int fd() const { return fd_; }

    void send(const std::string& message) {
        const std::string frame = wire_ == Wire::Framed ? frameMessage(message) : message;
        if (::send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) {
            die("send failed");
        }
    }
    std::string receive() {
        while (wire_ == Wire::Unframed) {
            // The frame offer is a code the unframed wire does not know: ignored.
            const std::string read(readOnce());
            if (read != kFrameOffer) return read;
        }
        for (;;) {
            if (auto m = decoder_.next()) return *m;
            decoder_.feed(readOnce());
        }
    }
    // sanguo-server's greeting: framed, the bare "01" and the frame offer before the frames.
    void expectGreeting() {
        if (wire_ == Wire::Unframed) {
            // As a reader that reads when told: the offer too, in the greeting's read or the next.
            const std::string first(readOnce());
            if (first == "01") {
                if (readOnce() != kFrameOffer) die("no frame offer after the greeting");
            } else if (first != "01" + std::string(kFrameOffer)) {
                die("no greeting: " + first.substr(0, 40));
            }
            return;
        }
        std::string greeting;
        while (greeting.size() < 2 + kFrameOffer.size()) greeting += readOnce();
        if (greeting != "01" + std::string(kFrameOffer)) die("no frame offer: " + greeting.substr(0, 40));
    }
    // Waits for at least one message and takes every message complete by then; how many.
    int receiveSome() {
        receive();
        int n = 1;
        while (decoder_.next()) ++n;
        return n;
    }
    // Unframed: one read, and whether it holds more than one copy of the message.
    bool readJoined(const std::string& message) {
        const std::string read(readOnce());
        if (read.compare(0, message.size(), message) != 0) die("unexpected: " + read.substr(0, 40));
        return read.size() > message.size();
    }
    std::string expect(const std::string& prefix) {
        std::string m = receive();
        if (m.compare(0, prefix.size(), prefix) != 0) die("expected " + prefix + ", got " + m.substr(0, 40));
        return m;
    }

private:
    std::string_view readOnce() {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) die("no answer within 5 s");
        const ssize_t n = ::recv(fd_, buffer_, sizeof buffer_, 0);
        if (n <= 0) die("connection closed");
        return std::string_view(buffer_, static_cast<size_t>(n));
    }

    int fd_ = -1;
    Wire wire_;
    FrameDecoder decoder_;
    char buffer_[65536];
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

constexpr int kBatches = 15;
// Messages per batch of (c), with one and with kWindow in flight.
constexpr int kWindow = 32;
constexpr int kOneInFlightBatch = 4000;
constexpr int kWindowBatch = 30000;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One client of the echo server; a round trip is one echo hop.
class EchoRun {
public:
    explicit EchoRun(int port) : peer_(port) {}
    // Seconds per hop over n round trips.
    double batch(int n) {
        const auto start = Clock::now();
        for (int i = 0; i < n; ++i) {
            peer_.send(message_);
            peer_.receive();
        }
        return secondsSince(start) / n;
    }

private:
    Peer peer_;
    const std::string message_ = "19     1     207" "1  1100";
};

// Two players in battle on sanguo-server; A's "19" to B and B's back to A are two hops.
class RelayRun {
public:
    explicit RelayRun(int port, Wire wire = Wire::Framed, const std::string& tag = "") : a_(port, wire), b_(port, wire) {
        a_.expectGreeting();
        b_.expectGreeting();
        a_.send(loginNew("bench-a" + tag));
        const int na = std::stoi(a_.expect("1704").substr(4));
        a_.send("15" "BenchA" + tag);
        a_.expect("1703");
        b_.send(loginNew("bench-b" + tag));
        const int nb = std::stoi(b_.expect("1704").substr(4));
        b_.send("15" "BenchB" + tag);
        b_.expect("1703");
        a_.send("16" "BenchB" + tag);
        b_.expect("16");
        b_.send("18" "BenchA" + tag);
        b_.expect("1705");
        a_.expect("1705");
        aToB_ = "19" + padNumber(na, 6) + padNumber(nb, 6) + "07" "1  1100";
        bToA_ = "19" + padNumber(nb, 6) + padNumber(na, 6) + "07" "1  2 95";
    }
    double batch(int n) {
        const auto start = Clock::now();
        for (int i = 0; i < n; ++i) {
            a_.send(aToB_);
            b_.receive();
            b_.send(bToA_);
            a_.receive();
        }
        return secondsSince(start) / (2.0 * n);
    }

    // Hops with the messages spaced beyond the server's gap for unframed peers; seconds per hop.
    double spacedBatch(int n) {
        double total = 0;
        for (int i = 0; i < n; ++i) {
            ::usleep(static_cast<useconds_t>(kUnframedGapMs * 1000 + 2000));
            const auto start = Clock::now();
            a_.send(aToB_);
            b_.receive();
            total += secondsSince(start);
        }
        return total / n;
    }
    // Unframed: relays from A to B, one in flight; messages a second, and B's joined reads.
    double pacedBatch(int n, int& joined) {
        const auto start = Clock::now();
        for (int i = 0; i < n; ++i) {
            a_.send(aToB_);
            if (b_.readJoined(forwardedAToB())) ++joined;
        }
        return n / secondsSince(start);
    }
    std::string forwardedAToB() const { return aToB_.substr(0, 8) + aToB_.substr(14); }

    Peer& a() { return a_; }
    Peer& b() { return b_; }
    const std::string& aToB() const { return aToB_; }

private:
    Peer a_, b_;
    std::string aToB_, bToA_;
};

// ------------------------------------------------------------ saturation

// The least a relay of messages can do: epoll, pair each two connections, take every frame from
// one and write it to the other (the frames of one read in one write), reading nothing inside.
int runTrivialRelay(quint16 port) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 64) != 0) return 1;
    const int ep = ::epoll_create1(0);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = listener;
    ::epoll_ctl(ep, EPOLL_CTL_ADD, listener, &ev);
    std::vector<int> partner(65536, -1);
    std::vector<FrameDecoder> decoders(65536);
    int waiting = -1;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        epoll_event events[64];
        const int n = ::epoll_wait(ep, events, 64, -1);
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            if (fd == listener) {
                const int c = ::accept(listener, nullptr, nullptr);
                if (c < 0 || c >= 65536) continue;
                ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                ev.data.fd = c;
                ::epoll_ctl(ep, EPOLL_CTL_ADD, c, &ev);
                if (waiting < 0) {
                    waiting = c;
                } else {
                    partner[static_cast<size_t>(c)] = waiting;
                    partner[static_cast<size_t>(waiting)] = c;
                    waiting = -1;
                }
                continue;
            }
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got <= 0) {
                ::close(fd);
                continue;
            }
            const int to = partner[static_cast<size_t>(fd)];
            FrameDecoder& decoder = decoders[static_cast<size_t>(fd)];
            decoder.feed(std::string_view(buffer.data(), static_cast<size_t>(got)));
            std::string out;
            while (auto message = decoder.next()) out += frameMessage(*message);
            for (size_t done = 0; to >= 0 && done < out.size();) {
                const ssize_t w = ::write(to, out.data() + done, out.size() - done);
                if (w <= 0) break;
                done += static_cast<size_t>(w);
            }
        }
    }
}

// A sends relays to B keeping at most `window` of them sent and not yet received; each time B
// has taken some, A fills the window again in one write.
class WindowRun {
public:
    WindowRun(Peer& a, Peer& b, const std::string& message, int window)
        : a_(a), b_(b), frame_(frameMessage(message)), window_(window) {
        for (int i = 0; i < window; ++i) burst_ += frame_;
    }
    // Messages a second over n messages.
    double batch(int n) {
        int sent = 0, received = 0;
        const auto start = Clock::now();
        while (received < n) {
            const int room = std::min(window_ - (sent - received), n - sent);
            if (room > 0) {
                sendAll(burst_.data(), static_cast<size_t>(room) * frame_.size());
                sent += room;
            }
            received += b_.receiveSome();
        }
        return n / secondsSince(start);
    }

private:
    void sendAll(const char* data, size_t size) {
        for (size_t done = 0; done < size;) {
            const ssize_t w = ::send(a_.fd(), data + done, size - done, MSG_NOSIGNAL);
            if (w <= 0) die("the sender was cut off");
            done += static_cast<size_t>(w);
        }
    }

    Peer& a_;
    Peer& b_;
    const std::string frame_;
    const int window_;
    std::string burst_;
};

// ------------------------------------------------------------ in-process server

struct NullConnections final : Connections {
    std::size_t sent = 0;
    void send(const std::string&, const std::string& message) override { sent += message.size(); }
    void close(const std::string&) override {}
};
struct NullLog final : ServerLog {
    void line(std::string_view) override {}
};

// A BattlefieldServer with `registered` players in its registry, two of them
// online and in battle, relaying between them.
class InProcessRun {
public:
    InProcessRun(int registered, const std::vector<GameObject>& roster)
        : server_(connections_, random_, log_, roster) {
        server_.startHosting(100, "192.0.2.1", "bench");
        // Offline players who registered earlier (as a restore from the backup leaves them).
        for (int i = 1; i <= registered - 2; ++i) {
            RegistryEntry p;
            p.nickname = "p" + std::to_string(i);
            p.diskId = "disk-" + std::to_string(i);
            p.gold = 500;
            server_.state().appendEntry(std::move(p));
        }
        // The two fighters come in through the front door.
        server_.onClientConnected(ca_);
        server_.onClientConnected(cb_);
        server_.onMessage(ca_, loginNew("fighter-a"));
        server_.onMessage(ca_, "15" "FighterA");
        server_.onMessage(cb_, loginNew("fighter-b"));
        server_.onMessage(cb_, "15" "FighterB");
        server_.onMessage(ca_, "16" "FighterB");
        server_.onMessage(cb_, "18" "FighterA");
        const int na = server_.state().index.byConnection(ca_);
        const int nb = server_.state().index.byConnection(cb_);
        if (server_.state().playerRegistry.count() != registered ||
            server_.state().playerRegistry.entry(na).mode != 1) {
            die("the fighters did not get into battle");
        }
        aToB_ = "19" + padNumber(na, 6) + padNumber(nb, 6) + "07" "1  1100";
        bToA_ = "19" + padNumber(nb, 6) + padNumber(na, 6) + "07" "1  2 95";
    }
    // Seconds per relayed message over 2n messages.
    double batch(int n) {
        const std::size_t before = connections_.sent;
        const auto start = Clock::now();
        for (int i = 0; i < n; ++i) {
            server_.onMessage(ca_, aToB_);
            server_.onMessage(cb_, bToA_);
        }
        const double seconds = secondsSince(start) / (2.0 * n);
        if (connections_.sent == before) die("nothing was relayed");
        return seconds;
    }

private:
    NullConnections connections_;
    SeededRandom random_;
    NullLog log_;
    BattlefieldServer server_;
    const std::string ca_ = "10.0.0.1:5001", cb_ = "10.0.0.2:5002";
    std::string aToB_, bToA_;
};

// Runs the two sides batch by batch in turn, so that a busy moment of the
// machine weighs on both alike, and gives the median of each side.
template <class A, class B>
std::pair<double, double> alternate(A& a, B& b, int perBatch) {
    a.batch(perBatch / 4 + 1);  // warm up
    b.batch(perBatch / 4 + 1);
    std::vector<double> as, bs;
    for (int k = 0; k < kBatches; ++k) {
        as.push_back(a.batch(perBatch));
        bs.push_back(b.batch(perBatch));
    }
    return {median(as), median(bs)};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--echo") == 0) {
        return runEchoServer(argc, argv, static_cast<quint16>(std::atoi(argv[2])));
    }
    if (argc == 3 && std::strcmp(argv[1], "--trivial-relay") == 0) {
        return runTrivialRelay(static_cast<quint16>(std::atoi(argv[2])));
    }
    const int roundTrips = argc > 1 ? std::max(kBatches, std::atoi(argv[1])) : 30000;
    const int relays = argc > 2 ? std::max(2 * kBatches, std::atoi(argv[2])) : 300000;
    ::signal(SIGPIPE, SIG_IGN);

    // (a) both servers run side by side.
    const int echoPort = freePort();
    const pid_t echo = spawn({"/proc/self/exe", "--echo", std::to_string(echoPort)});
    const int serverPort = freePort();
    char dataDir[] = "/tmp/sanguo-bench-XXXXXX";
    if (::mkdtemp(dataDir) == nullptr) die("cannot make a data folder");
    // Full speed is the point here: the input rate that cuts off flooders is lifted.
    const pid_t server = spawn({SANGUO_SERVER_PATH, "--port", std::to_string(serverPort), "--max-players", "10",
                                "--input-rate", "1048576",
                                "--data-dir", dataDir});
    double echoSeconds = 0, relaySeconds = 0;
    const int trivialPort = freePort();
    const pid_t trivial = spawn({"/proc/self/exe", "--trivial-relay", std::to_string(trivialPort)});
    double oneOurs = 0, oneTheirs = 0, windowOurs = 0, windowTheirs = 0;
    {
        EchoRun echoRun(echoPort);
        RelayRun relayRun(serverPort);
        std::tie(echoSeconds, relaySeconds) = alternate(echoRun, relayRun, roundTrips / kBatches);
        // (c) the same relay from A to B through each relay in turn.
        Peer ta(trivialPort), tb(trivialPort);
        ::usleep(100000);  // both paired
        WindowRun oursOne(relayRun.a(), relayRun.b(), relayRun.aToB(), 1);
        WindowRun theirsOne(ta, tb, relayRun.aToB(), 1);
        std::tie(oneOurs, oneTheirs) = alternate(oursOne, theirsOne, kOneInFlightBatch);
        WindowRun oursWindow(relayRun.a(), relayRun.b(), relayRun.aToB(), kWindow);
        WindowRun theirsWindow(ta, tb, relayRun.aToB(), kWindow);
        std::tie(windowOurs, windowTheirs) = alternate(oursWindow, theirsWindow, kWindowBatch);
    }
    stop(trivial);
    stop(echo);
    stop(server);
    std::printf("(a) one hop over loopback, median of %d batches of %d round trips each\n", kBatches,
                roundTrips / kBatches);
    std::printf("    echo server:   %8.2f us\n", echoSeconds * 1e6);
    std::printf("    sanguo-server: %8.2f us\n", relaySeconds * 1e6);
    std::printf("    ratio relay/echo: %.3f (target <= 1.5)\n", relaySeconds / echoSeconds);
    std::printf("(c) saturation: relays from A to B, messages a second, median of %d batches\n", kBatches);
    std::printf("    1 in flight (batches of %d):\n", kOneInFlightBatch);
    std::printf("      trivial epoll relay of frames: %10.0f messages/s\n", oneTheirs);
    std::printf("      sanguo-server:                 %10.0f messages/s\n", oneOurs);
    std::printf("      ratio sanguo/trivial: %.3f (target >= 0.7)\n", oneOurs / oneTheirs);
    std::printf("    %d in flight (batches of %d):\n", kWindow, kWindowBatch);
    std::printf("      trivial epoll relay of frames: %10.0f messages/s\n", windowTheirs);
    std::printf("      sanguo-server:                 %10.0f messages/s\n", windowOurs);
    std::printf("      ratio sanguo/trivial: %.3f (target >= 0.7)\n", windowOurs / windowTheirs);

    // (b)
    // (d) the unframed wire.
    {
        char unframedDir[] = "/tmp/sanguo-bench-XXXXXX";
        if (::mkdtemp(unframedDir) == nullptr) die("cannot make a data folder");
        const int unframedPort = freePort();
        const pid_t unframedServer = spawn({SANGUO_SERVER_PATH, "--port", std::to_string(unframedPort),
                                            "--max-players", "10", "--input-rate", "1048576", "--data-dir",
                                            unframedDir});
        RelayRun unframed(unframedPort, Wire::Unframed);
        RelayRun framed(unframedPort, Wire::Framed, "F");
        std::vector<double> hops, framedHops, rates;
        int joined = 0;
        constexpr int kSpaced = 40, kPaced = 40;
        for (int k = 0; k < kBatches; ++k) {
            hops.push_back(unframed.spacedBatch(kSpaced));
            framedHops.push_back(framed.spacedBatch(kSpaced));
            rates.push_back(unframed.pacedBatch(kPaced, joined));
        }
        stop(unframedServer);
        std::filesystem::remove_all(unframedDir);
        std::printf("(d) the unframed wire (a write to one peer at least %d ms after the last), median of %d batches\n",
                    kUnframedGapMs, kBatches);
        std::printf("    one hop, messages spaced beyond the gap (batches of %d): unframed %8.2f us, framed %8.2f us\n",
                    kSpaced, median(hops) * 1e6, median(framedHops) * 1e6);
        std::printf("    relays A to B, 1 in flight (batches of %d): %10.1f messages/s (framed, (c): %.0f)\n", kPaced,
                    median(rates), oneOurs);
        std::printf("    B's reads that held more than one message: %d of %d\n", joined, kBatches * kPaced);
    }
    std::filesystem::remove_all(dataDir);

    const std::vector<GameObject> roster = buildGeneralRoster();
    InProcessRun small(100, roster);
    InProcessRun large(100000, roster);
    const auto [smallSeconds, largeSeconds] = alternate(small, large, relays / kBatches / 2);
    std::printf("(b) server cost per relayed message, median of %d batches of %d messages each\n", kBatches,
                2 * (relays / kBatches / 2));
    std::printf("    100 players:    %8.3f us\n", smallSeconds * 1e6);
    std::printf("    100000 players: %8.3f us\n", largeSeconds * 1e6);
    std::printf("    ratio 100000/100: %.3f (target <= 1.25)\n", largeSeconds / smallSeconds);
    return 0;
}
