#include "platform/tcp_listener.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <limits>
#include <chrono>

#include "protocol/framing.h"

namespace sanguo {

namespace {
// A connection we closed but whose peer does not take its last bytes is cut
// off after this long.
constexpr int kFlushGraceMs = 10000;
}  // namespace

struct TcpListener::Peer {
    QTcpSocket* socket = nullptr;
    double budget = 0;  // bytes it may still send now
    std::chrono::steady_clock::time_point filled = std::chrono::steady_clock::now();
    quint64 serial = 0;  // tells a new connection from an old one of the same name
    FrameDecoder decoder;
    bool closing = false;
};

std::string connectionName(const QHostAddress& address, quint16 port) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    const QString text = isV4 ? QHostAddress(v4).toString() : "[" + address.toString() + "]";
    return text.toStdString() + ":" + std::to_string(port);
}

TcpListener::TcpListener(QObject* parent) : QObject(parent), server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, &TcpListener::accept);
    connect(server_, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        pauseAccepting(server_->errorString().toStdString());
    });
}

// Out of file descriptors, accepting would fail at once again and again, and the backups
// with it: accepting pauses instead, says so once, and tries again a moment later.
void TcpListener::pauseAccepting(const std::string& why) {
    server_->pauseAccepting();
    if (!acceptFailing_ && log_ != nullptr) {
        log_->line("cannot accept connections: " + why + "; pausing, then trying again every " +
                   std::to_string(kAcceptPauseMs) + " ms");
    }
    acceptFailing_ = true;
    QTimer::singleShot(kAcceptPauseMs, this, [this] { server_->resumeAccepting(); });
}

TcpListener::~TcpListener() = default;

bool TcpListener::listen(quint16 port) {
    // A burst of players connecting at once waits in the queue instead of retrying a second later.
    server_->setListenBacklogSize(kListenBacklog);
    if (server_->listen(QHostAddress::Any, port)) {
        return true;
    }
    // A machine without IPv6 still serves IPv4 players.
    if (server_->serverError() == QAbstractSocket::UnsupportedSocketOperationError) {
        return server_->listen(QHostAddress::AnyIPv4, port);
    }
    return false;
}

QString TcpListener::errorText() const { return server_->errorString(); }

quint16 TcpListener::port() const { return server_->serverPort(); }

void TcpListener::accept() {
    static quint64 nextSerial = 0;
    rlimit files{};
    const qintptr lastUsable = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                                   ? static_cast<qintptr>(files.rlim_cur) - kSpareDescriptors
                                   : std::numeric_limits<qintptr>::max();
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // The system hands out the lowest free descriptor: a high one means few are left.
        if (socket->socketDescriptor() >= lastUsable) {
            socket->abort();
            socket->deleteLater();
            pauseAccepting("only " + std::to_string(kSpareDescriptors) + " file descriptors left");
            continue;
        }
        if (acceptFailing_ && log_ != nullptr) log_->line("accepting connections again");
        acceptFailing_ = false;
        const std::string name = connectionName(socket->peerAddress(), socket->peerPort());
        if (name.size() <= 1 || peers_.count(name) != 0) {
            // Two live connections may never share a name: the server would
            // mix them up. Only a peer reaching us on two local addresses
            // from one port could cause this; the newcomer is turned away.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto peer = std::make_unique<Peer>();
        peer->socket = socket;
        peer->serial = ++nextSerial;
        peer->budget = inputBurst();
        const quint64 serial = peer->serial;
        peers_.emplace(name, std::move(peer));

        connect(socket, &QTcpSocket::readyRead, this, [this, name, serial] {
            readFrom(name, serial);
        });
        // Reported from the event loop, never from inside another handler.
        connect(socket, &QTcpSocket::disconnected, this,
                [this, name, serial] { finish(name, serial); }, Qt::QueuedConnection);

        if (events_ != nullptr) {
            events_->onClientConnected(name);
        }
    }
}

void TcpListener::readFrom(const std::string& name, quint64 serial) {
    auto it = peers_.find(name);
    if (it == peers_.end() || it->second->serial != serial) {
        return;
    }
    Peer& peer = *it->second;
    const QByteArray data = peer.socket->readAll();
    if (peer.closing) {
        return;  // a closed connection says nothing more
    }
    const bool ok = peer.decoder.feed(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
    const auto now = std::chrono::steady_clock::now();
    peer.budget = std::min(inputBurst(), peer.budget + inputRate_ * std::chrono::duration<double>(now - peer.filled).count());
    peer.filled = now;
    while (!peer.closing) {
        auto message = peer.decoder.next();
        if (!message) {
            break;
        }
        peer.budget -= static_cast<double>(message->size()) + kMessageCost;
        if (peer.budget < 0) {
            if (log_ != nullptr) {
                log_->line("connection cut: " + name + " sends more than " +
                           std::to_string(static_cast<long long>(inputRate_ / 1024)) + " KiB a second");
            }
            shut(name, peer, false);
            return;
        }
        if (events_ != nullptr) {
            events_->onMessage(name, *message);
        }
    }
    if (!ok && !peer.closing) {
        shut(name, peer, false);
    }
}

void TcpListener::send(const std::string& connection, const std::string& message) {
    auto it = peers_.find(connection);
    if (it == peers_.end() || it->second->closing) {
        return;  // the game ignores sends that fail
    }
    Peer& peer = *it->second;
    const std::string frame = frameMessage(message);
    peer.socket->write(frame.data(), static_cast<qint64>(frame.size()));
    if (peer.socket->bytesToWrite() > kMaxUnsentBytes) {
        shut(connection, peer, false);
    }
}

void TcpListener::close(const std::string& connection) {
    auto it = peers_.find(connection);
    if (it != peers_.end() && !it->second->closing) {
        shut(connection, *it->second, true);
    }
}

// Ends a connection: after its last messages (flushFirst) or at once. The
// server hears of it from the event loop like any other closed connection.
void TcpListener::shut(const std::string& name, Peer& peer, bool flushFirst) {
    peer.closing = true;
    QTcpSocket* socket = peer.socket;
    if (flushFirst) {
        socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::UnconnectedState) {
            QTimer::singleShot(kFlushGraceMs, socket, [socket] { socket->abort(); });
        }
    } else {
        socket->abort();
    }
    const quint64 serial = peer.serial;
    QMetaObject::invokeMethod(this, [this, name, serial] { finish(name, serial); }, Qt::QueuedConnection);
}

void TcpListener::finish(const std::string& name, quint64 serial) {
    auto it = peers_.find(name);
    if (it == peers_.end() || it->second->serial != serial) {
        return;  // already reported
    }
    QTcpSocket* socket = it->second->socket;
    peers_.erase(it);
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
    } else {
        // Still sending its last bytes: it goes once they are out (or cut off).
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
    if (events_ != nullptr) {
        events_->onClientDisconnected(name);
    }
}

}  // namespace sanguo
