#pragma once
// The battlefield's web side over Qt: on one TCP port it serves the game's page
// and its files from the web folder over HTTP, and takes players over
// WebSocket (a request with "Upgrade: websocket" at kWebSocketPath). One binary
// WebSocket message is one game message (GBK bytes, no length in front); a text
// message breaks the rule and ends the connection. Each player is named
// "ip:port" of his peer like the TCP players, and his connection is guarded as
// theirs is: the size of a message, the input rate, the unsent output; a
// request or handshake that does not come whole within the time limit is cut.

#include <QObject>
#include <QHostAddress>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/tcp_listener.h"
#include "ports/connections.h"

class QTcpServer;
class QTcpSocket;
class QTimer;
class QWebSocket;
class QWebSocketServer;

namespace sanguo {

// What a path of the page names in the web folder: the file under the folder,
// or empty when the path leaves the folder (a ".." part, a symbolic link that
// points out, a zero byte), names no regular file, or is not a clean path.
// "/" and a path ending in "/" name the index.html there.
std::filesystem::path webFileFor(const std::filesystem::path& webRoot, std::string_view requestPath);

// The Content-Type of a file of the page, from its name.
std::string_view webContentType(const std::filesystem::path& file);

class WebListener final : public QObject, public Connections {
    Q_OBJECT
public:
    // Where the page's WebSocket connects.
    static constexpr std::string_view kWebSocketPath = "/ws";
    // Limits shared with the TCP players.
    static constexpr qint64 kMaxUnsentBytes = TcpListener::kMaxUnsentBytes;
    static constexpr double kDefaultInputBytesPerSecond = TcpListener::kDefaultInputBytesPerSecond;
    static constexpr double kMinInputBurstBytes = TcpListener::kMinInputBurstBytes;
    static constexpr double kMessageCost = TcpListener::kMessageCost;
    // A request's line and headers; a longer head is refused.
    static constexpr std::size_t kMaxRequestBytes = 8192;
    // How long a connection may take to send a whole request (and, for a player,
    // until the WebSocket is open); also how long a kept-alive page connection
    // may stay idle.
    static constexpr int kDefaultHandshakeMs = 10000;
    // Page connections (not players) open at once, from one address and in all:
    // a browser opens six, and a café's players share one address; more are
    // turned away at once.
    static constexpr int kMaxVisitorsPerAddress = 64;
    static constexpr int kMaxVisitors = 512;
    // A file of the page larger than this is not served.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    explicit WebListener(std::filesystem::path webRoot, QObject* parent = nullptr);
    ~WebListener() override;

    // Events go here from now on; set it before listening.
    void setEvents(ConnectionEvents* events) { events_ = events; }
    // Sets the input rate of every player (bytes a second), from the next connection on.
    void setInputRate(double bytesPerSecond) { inputRate_ = bytesPerSecond; }
    double inputBurst() const { return std::max(kMinInputBurstBytes, 4 * inputRate_); }
    void setHandshakeTimeout(int ms) { handshakeMs_ = ms; }
    // Where a connection cut for what it sent (or did not send in time) is told; none by default.
    void setLog(ServerLog* log) { log_ = log; }
    // Listens on every address (IPv4 and IPv6). False with errorText() when the
    // port cannot be had.
    bool listen(quint16 port);
    QString errorText() const;
    quint16 port() const;
    const std::filesystem::path& webRoot() const { return webRoot_; }

    // Connections port
    void send(const std::string& connection, const std::string& message) override;
    void close(const std::string& connection) override;

    std::size_t connectionCount() const { return players_.size(); }

private:
    struct Visitor;
    struct Player;

    void accept(qintptr fd);
    void pauseAccepting(const std::string& why);
    void readRequest(Visitor& visitor);
    // Answers one request of the page: the file, or the reason it is not served.
    void answer(Visitor& visitor, const std::string& method, const std::string& path, bool keepAlive);
    void respond(Visitor& visitor, int status, std::string_view reason, bool keepAlive);
    void end(Visitor& visitor);
    void upgrade(Visitor& visitor);
    void forget(Visitor& visitor);
    void welcome();
    void readMessage(Player& player, const QByteArray& message);
    void cut(Player& player, const std::string& why);
    void cutUnread(Player& player);
    void shut(Player& player, bool flushFirst);
    void finish(const std::string& name, quint64 serial);
    // Cuts the players whose unsent output has grown without the game sending (the WebSocket's own
    // answers to pings).
    void sweepUnread();

    std::filesystem::path webRoot_;
    QTcpServer* server_;
    QWebSocketServer* sockets_;
    QTimer* sweep_;
    ConnectionEvents* events_ = nullptr;
    ServerLog* log_ = nullptr;
    double inputRate_ = kDefaultInputBytesPerSecond;
    int handshakeMs_ = kDefaultHandshakeMs;
    bool acceptFailing_ = false;
    quint64 nextSerial_ = 0;
    std::unordered_map<quint64, std::unique_ptr<Visitor>> visitors_;
    std::unordered_map<std::string, int> visitorsFrom_;  // by address
    std::unordered_map<std::string, std::unique_ptr<Player>> players_;
};

// The web folder: "web" in the game's data folder beside the program
// (<program folder>/../share/sanguo/web, else <program folder>/web).
std::filesystem::path defaultWebFolder();

}  // namespace sanguo
