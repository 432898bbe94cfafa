// The battlefield opened to browsers: the real sanguo-server serves the page's
// files from its web folder and takes players over WebSocket on its web port,
// on the same battlefield as the TCP players, with the same guards.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QWebSocket>

#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "players.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Turns Qt's event loop until the condition holds or the time is up.
bool spinUntil(const std::function<bool()>& done, Millis timeout = kWait) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// A folder of page files for one test, and beside it a file the page must never reach.
class WebFolder {
public:
    WebFolder() {
        std::string pattern = (fs::temp_directory_path() / "sanguo-web-XXXXXX").string();
        base_ = ::mkdtemp(pattern.data());
        fs::create_directories(root() / "sounds");
        write(root() / "index.html", "<!doctype html><title>三国Zorv</title>");
        write(root() / "core.wasm", std::string("\0asm\1\0\0\0", 8));
        write(root() / "sounds" / "hit.ogg", "OggS");
        write(root() / "page.js", "start();");
        write(root() / "游戏操作说明.html", "<title>游戏操作说明</title>");
        write(base_ / "secret.txt", "the host's own file");
        fs::create_symlink(base_ / "secret.txt", root() / "out.txt");
    }
    ~WebFolder() {
        std::error_code ec;
        fs::remove_all(base_, ec);
    }
    fs::path root() const { return base_ / "web"; }

private:
    static void write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
    fs::path base_;
};

// The real server with its web port open on a free loopback port.
class WebServer {
public:
    explicit WebServer(const WebFolder& folder, std::vector<std::string> options = {})
        : webPort_(freePort()), server_(withWeb(folder, webPort_, std::move(options))) {}
    ServerProcess& operator*() { return server_; }
    ServerProcess* operator->() { return &server_; }
    int webPort() const { return webPort_; }

private:
    static std::vector<std::string> withWeb(const WebFolder& folder, int port, std::vector<std::string> options) {
        options.insert(options.end(), {"--web-port", std::to_string(port), "--web-root", folder.root().string()});
        return options;
    }
    int webPort_;
    ServerProcess server_;
};

// A browser player: one binary WebSocket message is one game message.
class WebPlayer {
public:
    explicit WebPlayer(int port) {
        QObject::connect(&socket_, &QWebSocket::binaryMessageReceived,
                         [this](const QByteArray& m) { received_.emplace_back(m.constData(), m.size()); });
        QObject::connect(&socket_, &QWebSocket::disconnected, [this] { closed_ = true; });
        socket_.open(QUrl(QString("ws://127.0.0.1:%1/ws").arg(port)));
        spinUntil([this] { return closed_ || socket_.state() == QAbstractSocket::ConnectedState; });
        name_ = "127.0.0.1:" + std::to_string(socket_.localPort());
    }
    bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    const std::string& name() const { return name_; }
    // Sends at once: the TCP players of the harness wait without turning Qt's loop.
    void send(const std::string& message) {
        socket_.sendBinaryMessage(QByteArray(message.data(), static_cast<qsizetype>(message.size())));
        socket_.flush();
    }
    void sendText(const QString& text) {
        socket_.sendTextMessage(text);
        socket_.flush();
    }
    // A ping of the largest size; the server's WebSocket answers it on its own.
    void ping() {
        socket_.ping(QByteArray(125, 'p'));
        socket_.flush();
    }
    std::optional<std::string> receive(Millis timeout = kWait) {
        if (!spinUntil([this] { return !received_.empty() || closed_; }, timeout) || received_.empty()) return std::nullopt;
        std::string m = std::move(received_.front());
        received_.pop_front();
        return m;
    }
    bool waitClosed(Millis timeout = kWait) { return spinUntil([this] { return closed_; }, timeout); }

private:
    QWebSocket socket_;
    std::deque<std::string> received_;
    bool closed_ = false;
    std::string name_;
};

// Logs in as a new game from this computer and registers the nickname.
int joinOnTheWeb(WebPlayer& player, const std::string& nickname, const std::string& diskId) {
    EXPECT_TRUE(player.connected());
    EXPECT_EQ(player.receive(), "01");
    player.send(loginMessage("01", diskId));
    const int number = static_cast<int>(numberAfter(player.receive(), "1704"));
    player.send("15" + gbk(nickname));
    const long long general = numberAfter(player.receive(), "1703");
    EXPECT_GE(general, 1);
    EXPECT_LE(general, 401);
    return number;
}

// The browser player challenges the TCP player, who accepts: the battle opens between them.
void challengeAccepted(WebPlayer& web, int webNumber, const std::string& webNickname, Player& tcp,
                       const std::string& tcpNickname) {
    web.send("16" + gbk(tcpNickname));
    EXPECT_EQ(tcp->receive(), "16" + gbk(webNickname));
    tcp->send("18" + gbk(webNickname));
    EXPECT_EQ(tcp->receive(), "1705" + n6(webNumber) + gbk(webNickname));
}

// The first message that starts with the prefix, after whatever came before it (relays, the
// end of a battle); empty when none comes.
std::string firstStartingWith(Client& client, std::string_view prefix) {
    while (std::optional<std::string> m = client.receive()) {
        if (m->rfind(prefix, 0) == 0) return *m;
    }
    return {};
}

// One raw HTTP exchange; the whole answer as it came, up to the server's close.
std::string http(int port, const std::string& request) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    if (!socket.waitForConnected(kWait.count())) return "no connection";
    socket.write(request.data(), static_cast<qint64>(request.size()));
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(kWait.count())) {
        answer += socket.readAll();
    }
    answer += socket.readAll();
    return answer.toStdString();
}

TEST(WebPage, EachFileComesWithItsTypeAndNothingOutsideTheFolder) {
    WebFolder folder;
    WebServer server(folder);
    struct Case {
        std::string request;
        std::string statusLine;
        std::string type;  // empty: not checked
        std::string body;  // compared when the status is 200
    };
    const std::string close = " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    for (const Case& c : {
             Case{"GET /" + close, "HTTP/1.1 200 OK", "text/html; charset=utf-8", "<!doctype html><title>三国Zorv</title>"},
             Case{"GET /index.html?v=2" + close, "HTTP/1.1 200 OK", "text/html; charset=utf-8", "<!doctype html><title>三国Zorv</title>"},
             Case{"GET /core.wasm" + close, "HTTP/1.1 200 OK", "application/wasm", std::string("\0asm\1\0\0\0", 8)},
             Case{"GET /sounds/hit.ogg" + close, "HTTP/1.1 200 OK", "audio/ogg", "OggS"},
             Case{"GET /page.js" + close, "HTTP/1.1 200 OK", "text/javascript; charset=utf-8", "start();"},
             Case{"GET /%E6%B8%B8%E6%88%8F%E6%93%8D%E4%BD%9C%E8%AF%B4%E6%98%8E.html" + close, "HTTP/1.1 200 OK",
                  "text/html; charset=utf-8", "<title>游戏操作说明</title>"},  // the help page
             Case{"HEAD /core.wasm" + close, "HTTP/1.1 200 OK", "application/wasm", ""},
             Case{"GET /../secret.txt" + close, "HTTP/1.1 404 Not Found", "", ""},
             Case{"GET /%2e%2e/secret.txt" + close, "HTTP/1.1 404 Not Found", "", ""},
             Case{"GET /sounds/..%2f..%2fsecret.txt" + close, "HTTP/1.1 404 Not Found", "", ""},
             Case{"GET /out.txt" + close, "HTTP/1.1 404 Not Found", "", ""},  // a link out of the folder
             Case{"GET /sounds/" + close, "HTTP/1.1 404 Not Found", "", ""},  // no listing of a folder
             Case{"GET /sounds" + close, "HTTP/1.1 404 Not Found", "", ""},
             Case{"GET /missing.js" + close, "HTTP/1.1 404 Not Found", "", ""},
             Case{"POST /" + close, "HTTP/1.1 405 Method Not Allowed", "", ""},
             Case{"GET / HTTP/1.1\r\nX-Long: " + std::string(9000, 'a') + "\r\n\r\n",
                  "HTTP/1.1 431 Request Header Fields Too Large", "", ""},
             Case{"GET /ws" + close, "HTTP/1.1 404 Not Found", "", ""},  // the players' door is no file
         }) {
        const std::string answer = http(server.webPort(), c.request);
        const std::size_t headEnd = answer.find("\r\n\r\n");
        ASSERT_NE(headEnd, std::string::npos) << c.request << answer;
        const std::string head = answer.substr(0, headEnd + 2);
        EXPECT_EQ(head.substr(0, head.find("\r\n")), c.statusLine) << c.request;
        if (!c.type.empty()) {
            EXPECT_NE(head.find("\r\nContent-Type: " + c.type + "\r\n"), std::string::npos) << head;
        }
        if (c.statusLine.find(" 200 ") != std::string::npos) {
            EXPECT_EQ(answer.substr(headEnd + 4), c.body) << c.request;
            const std::size_t size = c.request.rfind("HEAD", 0) == 0 ? 8 : c.body.size();
            EXPECT_NE(head.find("\r\nContent-Length: " + std::to_string(size) + "\r\n"), std::string::npos) << head;
        }
        EXPECT_EQ(answer.find("the host's own file"), std::string::npos) << c.request;
    }
}

// A web port already taken is said, and the server does not start without it.
TEST(WebPage, ATakenWebPortIsSaidAndEndsTheServer) {
    WebFolder folder;
    WebServer first(folder);
    const RunResult second = runServer({"--port", std::to_string(freePort()), "--web-port", std::to_string(first.webPort())});
    EXPECT_NE(second.status, 0);
    EXPECT_NE(second.errors.find("cannot listen on web port " + std::to_string(first.webPort())), std::string::npos)
        << second.errors;
}

// A browser keeps its connection for the next file.
TEST(WebPage, OneConnectionAsksForSeveralFiles) {
    WebFolder folder;
    WebServer server(folder);
    const std::string answer =
        http(server.webPort(), "GET /page.js HTTP/1.1\r\nHost: x\r\n\r\nGET /sounds/hit.ogg HTTP/1.1\r\nHost: x\r\n"
                               "Connection: close\r\n\r\n");
    EXPECT_EQ(answer.find("HTTP/1.1 200 OK"), 0u) << answer;
    EXPECT_NE(answer.find("start();HTTP/1.1 200 OK\r\nContent-Type: audio/ogg"), std::string::npos) << answer;
    EXPECT_EQ(answer.substr(answer.size() - 4), "OggS");
}

TEST(WebPlayers, AChineseNewcomerLogsInOverWebSocket) {
    WebFolder folder;
    WebServer server(folder);
    WebPlayer player(server.webPort());
    const int number = joinOnTheWeb(player, "网页曹操", "disk-web-1");
    EXPECT_GT(number, 0);
    // known by his own address and port
    EXPECT_TRUE(server->waitForLog("login accepted: " + player.name() + " as player " + std::to_string(number)))
        << server->log();
}

// A browser player and a TCP player meet on one battlefield: each sees the other, and
// a challenge between them opens a battle whose relays cross from one wire to the other.
TEST(WebPlayers, ABrowserPlayerAndATcpPlayerFightEachOther) {
    WebFolder folder;
    WebServer server(folder);
    WebPlayer web(server.webPort());
    const int webNumber = joinOnTheWeb(web, "网页孙权", "disk-web-2");
    Player tcp = join(*server, "Tcp刘备", "disk-tcp-2");

    const std::string both = "13" + gbk("网页孙权\t" + std::to_string(webNumber) + "\tTcp刘备\t" +
                                        std::to_string(tcp.number) + "\t");
    web.send("14list");
    EXPECT_EQ(web.receive(), both);
    tcp->send("14list");
    EXPECT_EQ(tcp->receive(), both);

    challengeAccepted(web, webNumber, "网页孙权", tcp, "Tcp刘备");
    EXPECT_EQ(web.receive(), "1705" + n6(tcp.number) + gbk("Tcp刘备"));
    web.send(relayMessage(webNumber, tcp.number, "04", "ready"));
    EXPECT_EQ(tcp->receive(), forwarded(webNumber, "04", "ready"));
    tcp->send(relayMessage(tcp.number, webNumber, "04", "go"));
    EXPECT_EQ(web.receive(), forwarded(tcp.number, "04", "go"));
    // a server stopped with both aboard stops cleanly
    EXPECT_EQ(server->stop(SIGTERM), 0) << server->log();
}

// A browser player who breaks a rule of his connection is cut; his opponent stays served.
TEST(WebPlayers, AnOffenderIsCutAndOnlyHe) {
    struct Case {
        const char* what;
        std::function<void(WebPlayer&, int from, int to)> offend;
        std::string logged;
    };
    for (const Case& c : {
             Case{"an oversized message", [](WebPlayer& p, int, int) { p.send(std::string(70000, 'x')); },
                  " sends a message longer than 65536 bytes"},
             Case{"a text message", [](WebPlayer& p, int, int) { p.sendText("14list"); },
                  " sends text messages, not the game's binary ones"},
             Case{"a flood",
                  [](WebPlayer& p, int from, int to) {
                      const std::string big = relayMessage(from, to, "04", std::string(60000, 'x'));
                      for (int k = 0; k < 40; ++k) p.send(big);  // 2.4 MB at once
                  },
                  " sends more than 16 KiB a second"},
         }) {
        SCOPED_TRACE(c.what);
        WebFolder folder;
        WebServer server(folder, {"--input-rate", "16"});
        WebPlayer offender(server.webPort());
        const int number = joinOnTheWeb(offender, "网页张飞", "disk-web-3");
        Player reader = join(*server, "Reader", "disk-reader-3");
        challengeAccepted(offender, number, "网页张飞", reader, "Reader");
        EXPECT_EQ(offender.receive(), "1705" + n6(reader.number) + "Reader");

        c.offend(offender, number, reader.number);
        EXPECT_TRUE(offender.waitClosed());
        EXPECT_TRUE(server->waitForLog("connection cut: " + offender.name() + c.logged)) << server->log();
        EXPECT_TRUE(server->waitForLog("disconnect: " + offender.name())) << server->log();
        // the reader is still served: what was relayed to him, then the answer to his own request
        reader->send("14list");
        EXPECT_FALSE(firstStartingWith(*reader, "13").empty());
    }
}

// The server's own limits on connections without a login count browsers and TCP players
// together: the oldest waiting one makes room for a newcomer, and a late one is closed.
TEST(WebPlayers, TheServersConnectionLimitsCountBrowsersToo) {
    WebFolder folder;
    WebServer server(folder, {"--max-players", "2", "--login-timeout", "2"});  // 8 may wait
    Client tcp(server->port());
    EXPECT_EQ(tcp.receive(), "01");
    std::vector<std::unique_ptr<WebPlayer>> browsers;
    for (int k = 0; k < 8; ++k) {
        browsers.push_back(std::make_unique<WebPlayer>(server.webPort()));
        EXPECT_EQ(browsers.back()->receive(), "01");
    }
    EXPECT_TRUE(server->waitForLog("connection closed: " + tcp.name() + " (the oldest of 8 connections without a login)"))
        << server->log();
    EXPECT_TRUE(tcp.waitClosed());
    EXPECT_TRUE(browsers.front()->waitClosed(5000ms));
    EXPECT_TRUE(server->waitForLog("connection closed: " + browsers.front()->name() + " (no login within 2 s)"))
        << server->log();
}

// A browser that does not read what it is sent is cut once 4 MiB wait for it; its sender stays served.
TEST(WebPlayers, ABrowserThatDoesNotReadIsCutNotItsSender) {
    WebFolder folder;
    WebServer server(folder, {"--input-rate", "1048576"});
    WebPlayer sleeper(server.webPort());
    const int number = joinOnTheWeb(sleeper, "网页吕布", "disk-web-5");
    Player sender = join(*server, "Sender", "disk-sender-5");
    challengeAccepted(sleeper, number, "网页吕布", sender, "Sender");
    // Qt's loop does not turn meanwhile: the browser reads nothing of the 30 MB.
    const std::string big = relayMessage(sender.number, number, "04", std::string(60000, 'x'));
    for (int k = 0; k < 500 && server->log().find("connection cut: " + sleeper.name()) == std::string::npos; ++k) {
        sender->send(big);
    }
    EXPECT_TRUE(server->waitForLog("connection cut: " + sleeper.name() + " does not read what it is sent (more than 4096 KiB unsent)"))
        << server->log();
    EXPECT_TRUE(sleeper.waitClosed());
    sender->send("14list");
    EXPECT_FALSE(firstStartingWith(*sender, "13").empty());
}

// Pings whose answers are never read fill the unsent output as the game's messages would.
TEST(WebPlayers, APingerThatDoesNotReadTheAnswersIsCut) {
    WebFolder folder;
    WebServer server(folder);
    WebPlayer pinger(server.webPort());
    EXPECT_EQ(pinger.receive(), "01");
    for (int k = 0; k < 400000; ++k) {  // 50 MB of pings at most; Qt's loop does not turn meanwhile
        pinger.ping();
        if (k % 1000 == 0 && server->log().find("connection cut: " + pinger.name()) != std::string::npos) break;
    }
    EXPECT_TRUE(server->waitForLog("connection cut: " + pinger.name() +
                                   " does not read what it is sent (more than 4096 KiB unsent)"))
        << server->log();
    EXPECT_TRUE(pinger.waitClosed());
}

// A connection that does not say (all of) what it wants within the time limit is cut, and said so.
TEST(WebPlayers, ASilentConnectionIsCutAfterTheHandshakeTimeLimit) {
    WebFolder folder;
    WebServer server(folder, {"--web-handshake-timeout", "1"});
    for (const std::string& said : {std::string(), std::string("GET / HTTP/1.1\r\nHost: x\r\n"),
                                    std::string("GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\n"
                                                "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n")}) {
        SCOPED_TRACE(said);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(server.webPort()));
        ASSERT_TRUE(socket.waitForConnected(kWait.count()));
        const std::string name = "127.0.0.1:" + std::to_string(socket.localPort());
        socket.write(said.data(), static_cast<qint64>(said.size()));
        QElapsedTimer clock;
        clock.start();
        const bool cut = socket.waitForDisconnected(4000);
        EXPECT_TRUE(cut);
        EXPECT_GE(clock.elapsed(), 800);
        EXPECT_TRUE(socket.readAll().isEmpty());  // not a word: it is simply cut
        EXPECT_TRUE(server->waitForLog("connection cut: " + name + " sent no whole request within 1000 ms"))
            << server->log();
    }
    // meanwhile a browser player still gets in
    WebPlayer player(server.webPort());
    EXPECT_GT(joinOnTheWeb(player, "网页关羽", "disk-web-4"), 0);
}

}  // namespace
}  // namespace e2e

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
