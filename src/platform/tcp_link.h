#pragma once
// The player's TCP connection to a battlefield (游戏客户) over Qt: connects by
// the address the player typed, frames every message and hands each one that
// arrives whole to the player's session, one event at a time on Qt's loop.

#include <QObject>

#include <string>
#include <string_view>

#include "client/client_ports.h"
#include "protocol/framing.h"

class QTcpSocket;

namespace sanguo {

inline constexpr int kGamePort = 19820;

// What the link reports; GameClient has these three events.
class LinkEvents {
public:
    virtual ~LinkEvents() = default;
    virtual void onConnected() = 0;
    virtual void onMessage(std::string_view message) = 0;
    virtual void onClosed() = 0;
};

template <class Handler>
class ForwardLinkEvents final : public LinkEvents {
public:
    explicit ForwardLinkEvents(Handler& handler) : handler_(handler) {}
    void onConnected() override { handler_.onConnected(); }
    void onMessage(std::string_view m) override { handler_.onMessage(m); }
    void onClosed() override { handler_.onClosed(); }

private:
    Handler& handler_;
};

class TcpLink final : public QObject, public client::Link {
    Q_OBJECT
public:
    explicit TcpLink(QObject* parent = nullptr);
    ~TcpLink() override;

    void setEvents(LinkEvents* events) { events_ = events; }

    // Link port. The host is the text of the address box ("host",
    // "host:port", "[ipv6]:port"); port is taken where the text names none.
    // An address that cannot be read connects nowhere, like an unreachable one.
    void connect(const std::string& host, int port) override;
    bool send(std::string_view gbkMessage) override;
    void close() override;

    bool connected() const;
    // Writes what is still queued, waiting at most that long (before the program ends).
    void flush(int milliseconds);

private:
    void drop();
    void readAll();
    void lost();

    QTcpSocket* socket_ = nullptr;
    LinkEvents* events_ = nullptr;
    FrameDecoder decoder_;
    bool established_ = false;
};

}  // namespace sanguo
