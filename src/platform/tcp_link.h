#pragma once
// The player's TCP connection to a battlefield (游戏客户) over Qt: connects by
// the address the player typed, agrees on the wire with the server (frames
// with our own battlefield, the unframed wire with one built to the game's
// rules; see protocol/wire.h) and hands each message that arrives whole to the
// player's session, one event at a time on Qt's loop.

#include <QObject>

#include <chrono>
#include <deque>
#include <string>
#include <string_view>

#include "ports/link.h"
#include "protocol/wire.h"

class QTcpSocket;
class QTimer;

namespace sanguo {

// A connect that has had no answer after this long has failed.
inline constexpr int kConnectTimeLimitMs = 10000;

// What the link reports; GameClient has these events. None is told from
// inside a call of the link (connect, send, close): each comes on Qt's loop.
class LinkEvents {
public:
    virtual ~LinkEvents() = default;
    virtual void onConnected() = 0;
    // The connect failed: refused, unreachable, no answer within the time
    // limit, or an address that cannot be read. One that does not tell it
    // apart hears it as a close (GameClient takes a close before the
    // connection was made as a failed connect).
    virtual void onConnectFailed() { onClosed(); }
    virtual void onMessage(std::string_view message) = 0;
    virtual void onClosed() = 0;
};

template <class Handler>
class ForwardLinkEvents final : public LinkEvents {
public:
    explicit ForwardLinkEvents(Handler& handler) : handler_(handler) {}
    void onConnected() override { handler_.onConnected(); }
    void onConnectFailed() override { handler_.onConnectFailed(); }
    void onMessage(std::string_view m) override { handler_.onMessage(m); }
    void onClosed() override { handler_.onClosed(); }

private:
    Handler& handler_;
};

class TcpLink final : public QObject, public Link {
    Q_OBJECT
public:
    explicit TcpLink(QObject* parent = nullptr);
    ~TcpLink() override;

    void setEvents(LinkEvents* events) { events_ = events; }

    // Link port. The host is the text of the address box ("host",
    // "host:port", "[ipv6]:port"); port is taken where the text names none.
    // An address that cannot be read fails like an unreachable one.
    void connect(const std::string& host, int port) override;
    // False when the connection is not there any more (the server's close may
    // not have been handled yet) or the write fails.
    bool send(std::string_view gbkMessage) override;
    void close() override;

    bool connected() const;
    // The wire this connection speaks; Undecided until the greeting has been understood.
    Wire wire() const { return reader_.wire(); }
    // Writes what is still queued, waiting at most that long (before the program ends).
    void flush(int milliseconds);
    // How long a connect may go unanswered (tests shorten it).
    void setConnectTimeLimit(int milliseconds) { connectTimeLimitMs_ = milliseconds; }

private:
    void drop();
    void readAll();
    // Hands out what the reader holds; false when the connection ended meanwhile.
    bool deliver();
    // Writes the next unframed message once the last one is kUnframedGapMs old.
    void pace();
    // Milliseconds until the next unframed message may be written (0 or less: now).
    long long bareDue() const;
    bool write(const std::string& bytes);
    void lost();
    // The connection broke: handled at once, or after the send under way.
    void broken(QTcpSocket* socket);
    // The connect of this attempt failed: told on Qt's loop, not from inside the call that found it.
    void failLater(unsigned attempt);
    // The server has closed its side or reset the connection, as the socket shows now.
    bool peerGone() const;

    QTcpSocket* socket_ = nullptr;
    LinkEvents* events_ = nullptr;
    ServerStreamReader reader_;
    QTimer* offerWait_ = nullptr;
    // Unframed messages waiting their turn, and when the last one was written.
    std::deque<std::string> paced_;
    QTimer* pacer_ = nullptr;
    std::chrono::steady_clock::time_point lastBare_{};
    bool established_ = false;
    bool sending_ = false;
    unsigned attempt_ = 0;  // counts the connects, so a late answer to an older one is ignored
    int connectTimeLimitMs_ = kConnectTimeLimitMs;
};

}  // namespace sanguo
