#pragma once
// The battlefield's TCP side over Qt: listens on every address, speaks to each
// connection the wire it answers on (framed or unframed, see protocol/wire.h),
// names each connection "ip:port" and reports what happens on the connections
// to the server, one event at a time on Qt's event loop. The connections
// themselves are plain non-blocking sockets watched by Qt's event loop: a relay
// costs one read and one write. To a framed peer, the frames of one read are
// handled together, and what they send to it leaves in one write; to an
// unframed peer every message is a write of its own, kUnframedGapMs after the
// one before.

#include <QObject>
#include <QHostAddress>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ports/connections.h"

class QTcpServer;

namespace sanguo {

// What the listener reports; BattlefieldServer has these three events.
class ConnectionEvents {
public:
    virtual ~ConnectionEvents() = default;
    virtual void onClientConnected(const std::string& connection) = 0;
    virtual void onMessage(const std::string& connection, std::string_view message) = 0;
    virtual void onClientDisconnected(const std::string& connection) = 0;
};

// Forwards the three events to any object with methods of those names.
template <class Handler>
class ForwardConnectionEvents final : public ConnectionEvents {
public:
    explicit ForwardConnectionEvents(Handler& handler) : handler_(handler) {}
    void onClientConnected(const std::string& c) override { handler_.onClientConnected(c); }
    void onMessage(const std::string& c, std::string_view m) override { handler_.onMessage(c, m); }
    void onClientDisconnected(const std::string& c) override { handler_.onClientDisconnected(c); }

private:
    Handler& handler_;
};

// "ip:port" of a peer: dotted decimal for IPv4, also when it arrived as an
// IPv4-mapped IPv6 address; other IPv6 addresses in brackets ("[::1]:port").
std::string connectionName(const QHostAddress& address, quint16 port);

class TcpListener final : public QObject, public Connections {
    Q_OBJECT
public:
    // A peer whose unsent output (on the unframed wire, with the messages waiting
    // their turn) grows beyond this is not reading; it is cut off rather than let
    // the server's memory grow without end.
    static constexpr qint64 kMaxUnsentBytes = 4 * 1024 * 1024;
    // What one connection may send: each message costs its length plus kMessageCost bytes
    // against a budget that fills at the input rate up to a burst of four seconds' worth (at
    // least kMinInputBurstBytes). A battle needs a few hundred bytes a second; a connection that
    // overdraws is cut off, so that a flood never lands on the players it is aimed at.
    static constexpr double kDefaultInputBytesPerSecond = 256 * 1024;
    static constexpr double kMinInputBurstBytes = 1024 * 1024;
    static constexpr double kMessageCost = 16;
    // Connections the system may queue for us before we accept them.
    static constexpr int kListenBacklog = 1024;
    // How long accepting pauses after it failed, or when fewer than kSpareDescriptors file
    // descriptors are left for the backup, the log and the work on passwords.
    static constexpr int kAcceptPauseMs = 250;
    static constexpr int kSpareDescriptors = 32;

    explicit TcpListener(QObject* parent = nullptr);
    ~TcpListener() override;

    // Events go here from now on; set it before listening.
    void setEvents(ConnectionEvents* events) { events_ = events; }
    // Sets the input rate of every connection (bytes a second), from the next connection on.
    void setInputRate(double bytesPerSecond) { inputRate_ = bytesPerSecond; }
    double inputBurst() const { return std::max(kMinInputBurstBytes, 4 * inputRate_); }
    // Where a connection cut for what it sent is told; none by default.
    void setLog(ServerLog* log) { log_ = log; }
    // Listens on every address (IPv4 and IPv6). False with errorText() when the
    // port cannot be had.
    bool listen(quint16 port);
    QString errorText() const;
    quint16 port() const;

    // Connections port
    void send(const std::string& connection, const std::string& message) override;
    void close(const std::string& connection) override;

    std::size_t connectionCount() const { return peers_.size(); }

private:
    struct Peer;

    void accept(qintptr fd);
    void pauseAccepting(const std::string& why);
    void readFrom(Peer& peer);
    // Writes a message to a peer not (yet) on frames: bare, one write each, kept apart in time.
    void sendBare(Peer& peer, const std::string& message);
    // Hands the next bare message to the system once the last one has left and the gap has passed.
    void pace(Peer& peer);
    // The peer answered in frames: what still waits its turn goes framed, after the bytes under way.
    void beginFrames(Peer& peer);
    // Hands the system what the peer has waiting, as far as it takes it now.
    void flush(Peer& peer);
    void shut(Peer& peer, bool flushFirst);
    void finish(const std::string& name, quint64 serial);
    // Closes a peer that was still sending its last bytes.
    void drop(quint64 serial);

    QTcpServer* server_;
    ConnectionEvents* events_ = nullptr;
    ServerLog* log_ = nullptr;
    double inputRate_ = kDefaultInputBytesPerSecond;
    bool acceptFailing_ = false;
    std::unordered_map<std::string, std::unique_ptr<Peer>> peers_;
    // Peers already reported gone that still send their last bytes, by serial.
    std::unordered_map<quint64, std::unique_ptr<Peer>> lingering_;
    // While the frames of one read are handled, what they send waits here and leaves after them.
    bool inRead_ = false;
    std::vector<Peer*> toFlush_;
    std::vector<char> readBuffer_;
};

}  // namespace sanguo
