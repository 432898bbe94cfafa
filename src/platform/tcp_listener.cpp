#include "platform/tcp_listener.h"

#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <functional>
#include <limits>

#include "platform/descriptor_server.h"
#include "protocol/framing.h"
#include "protocol/wire.h"

namespace sanguo {

namespace {
// A connection we closed but whose peer does not take its last bytes is cut
// off after this long.
constexpr int kFlushGraceMs = 10000;
// What one read takes from a connection at most; the rest waits for the next turn of the loop.
// One byte more than a message may have, so that an unframed read above the limit shows.
constexpr std::size_t kReadBytes = kMaxFrameBytes + 1;
// While the frames of one read are handled, a peer's output leaves early once it is this large.
constexpr std::size_t kEarlyFlushBytes = 64 * 1024;

}  // namespace

struct TcpListener::Peer {
    std::string name;
    int fd = -1;
    QSocketNotifier* reader = nullptr;
    QSocketNotifier* writer = nullptr;  // made the first time the system takes less than we have
    double budget = 0;  // bytes it may still send now
    std::chrono::steady_clock::time_point filled = std::chrono::steady_clock::now();
    quint64 serial = 0;  // tells a new connection from an old one of the same name
    PlayerStreamReader input;   // tells the wire from the first answer, then splits the messages
    std::string unsent;         // bytes the system has not taken yet
    std::size_t unsentFrom = 0;  // of which this many have left meanwhile
    // Not on frames: messages waiting their turn, one write each, kUnframedGapMs apart.
    std::deque<std::string> paced;
    std::size_t pacedBytes = 0;
    QTimer* pacer = nullptr;
    std::chrono::steady_clock::time_point lastBare{};  // when the last bare write had left
    bool greeted = false;       // the first message and the frame offer have gone out
    bool queued = false;        // in toFlush_
    bool closing = false;
    bool closeWhenSent = false;  // closed after its last bytes

    std::size_t waiting() const { return unsent.size() - unsentFrom; }
    // All it has still to receive.
    std::size_t owed() const { return waiting() + pacedBytes; }
    void closeSocket() {
        paced.clear();
        pacedBytes = 0;
        if (pacer != nullptr) {
            pacer->stop();
            pacer->disconnect();
            pacer->deleteLater();
            pacer = nullptr;
        }
        for (QSocketNotifier* n : {reader, writer}) {
            if (n == nullptr) continue;
            n->setEnabled(false);
            n->deleteLater();  // it may be the one whose signal is being handled
        }
        reader = writer = nullptr;
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    ~Peer() { closeSocket(); }
};

std::string connectionName(const QHostAddress& address, quint16 port) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    const QString text = isV4 ? QHostAddress(v4).toString() : "[" + address.toString() + "]";
    return text.toStdString() + ":" + std::to_string(port);
}

TcpListener::TcpListener(QObject* parent) : QObject(parent), readBuffer_(kReadBytes) {
    auto* server = new DescriptorServer(this);
    server->accepted = [this](qintptr fd) { accept(fd); };
    server_ = server;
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

void TcpListener::accept(qintptr descriptor) {
    static quint64 nextSerial = 0;
    const int fd = static_cast<int>(descriptor);
    rlimit files{};
    const qintptr lastUsable = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                                   ? static_cast<qintptr>(files.rlim_cur) - kSpareDescriptors
                                   : std::numeric_limits<qintptr>::max();
    // The system hands out the lowest free descriptor: a high one means few are left.
    if (descriptor >= lastUsable) {
        ::close(fd);
        pauseAccepting("only " + std::to_string(kSpareDescriptors) + " file descriptors left");
        return;
    }
    if (acceptFailing_ && log_ != nullptr) log_->line("accepting connections again");
    acceptFailing_ = false;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    std::string name;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        const quint16 port = address.ss_family == AF_INET6
                                 ? ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port)
                                 : ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
        name = connectionName(QHostAddress(reinterpret_cast<const sockaddr*>(&address)), port);
    }
    if (name.size() <= 1 || peers_.count(name) != 0) {
        // Two live connections may never share a name: the server would
        // mix them up. Only a peer reaching us on two local addresses
        // from one port could cause this; the newcomer is turned away.
        ::close(fd);
        return;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto owned = std::make_unique<Peer>();
    Peer& peer = *owned;
    peer.name = name;
    peer.fd = fd;
    peer.serial = ++nextSerial;
    peer.budget = inputBurst();
    peer.reader = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
    peers_.emplace(name, std::move(owned));
    connect(peer.reader, &QSocketNotifier::activated, this, [this, p = &peer] { readFrom(*p); });

    if (events_ != nullptr) {
        events_->onClientConnected(name);
    }
}

void TcpListener::readFrom(Peer& peer) {
    if (peer.closing) {
        return;  // a closed connection says nothing more
    }
    const ssize_t got = ::recv(peer.fd, readBuffer_.data(), readBuffer_.size(), MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        // The peer hung up (its last messages still go out) or the connection broke.
        shut(peer, got == 0);
        return;
    }
    if (got < 0) {
        return;
    }
    const bool wasFramed = peer.input.wire() == Wire::Framed;
    const bool ok = peer.input.feed(std::string_view(readBuffer_.data(), static_cast<std::size_t>(got)));
    if (!wasFramed && peer.input.wire() == Wire::Framed) beginFrames(peer);
    const auto now = std::chrono::steady_clock::now();
    peer.budget = std::min(inputBurst(), peer.budget + inputRate_ * std::chrono::duration<double>(now - peer.filled).count());
    peer.filled = now;
    // What the messages of this read send leaves once they are all handled.
    const bool outer = !inRead_;
    inRead_ = true;
    while (!peer.closing) {
        auto message = peer.input.nextView();
        if (!message) {
            break;
        }
        peer.budget -= static_cast<double>(message->size()) + kMessageCost;
        if (peer.budget < 0) {
            if (log_ != nullptr) {
                log_->line("connection cut: " + peer.name + " sends more than " +
                           std::to_string(static_cast<long long>(inputRate_ / 1024)) + " KiB a second");
            }
            shut(peer, false);
            break;
        }
        if (events_ != nullptr) {
            events_->onMessage(peer.name, *message);
        }
    }
    if (!ok && !peer.closing) {
        if (log_ != nullptr) {
            log_->line("connection cut: " + peer.name + " sends more than " + std::to_string(kMaxFrameBytes) +
                       " bytes in one message");
        }
        shut(peer, false);
    }
    if (outer) {
        inRead_ = false;
        // flush() may shut a peer but never removes one, so the list stays as it is meanwhile.
        for (std::size_t i = 0; i < toFlush_.size(); ++i) {
            toFlush_[i]->queued = false;
            flush(*toFlush_[i]);
        }
        toFlush_.clear();
    }
}

void TcpListener::send(const std::string& connection, const std::string& message) {
    auto it = peers_.find(connection);
    if (it == peers_.end() || it->second->closing) {
        return;  // the game ignores sends that fail
    }
    Peer& peer = *it->second;
    if (peer.input.wire() != Wire::Framed) return sendBare(peer, message);
    const auto n = static_cast<std::uint32_t>(message.size());
    const char header[kFrameHeaderBytes] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                                            static_cast<char>(n >> 8), static_cast<char>(n)};
    peer.unsent.append(header, kFrameHeaderBytes);
    peer.unsent.append(message);
    if (peer.waiting() > kMaxUnsentBytes) {
        shut(peer, false);
        return;
    }
    if (peer.writer != nullptr && peer.writer->isEnabled()) {
        return;  // the system is full: this waits for its room like the rest
    }
    if (!inRead_ || peer.waiting() >= kEarlyFlushBytes) {
        flush(peer);
    } else if (!peer.queued) {
        peer.queued = true;
        toFlush_.push_back(&peer);
    }
}

// The first message a connection gets (the greeting) goes out bare, and the frame offer right
// after it in a write of its own: an unframed peer ignores the offer, or reads the code "01"
// when its read joins the two. Every later message to a peer that has not answered in frames
// waits its turn: one write each, kUnframedGapMs after the last one left, so that a reader
// that reads when it is told takes each as one read. A reader slow enough to let two writes
// run together reads them as one message: that is the unframed wire's own limit, which only
// frames lift. One that does not read at all is cut like any other once kMaxUnsentBytes waits.
void TcpListener::sendBare(Peer& peer, const std::string& message) {
    if (!peer.greeted) {
        peer.greeted = true;
        peer.unsent.append(message);
        flush(peer);
        if (peer.fd >= 0 && !peer.closing && peer.waiting() == 0) {
            peer.unsent.append(kFrameOffer);
            flush(peer);
        }
        return;
    }
    peer.paced.push_back(message);
    peer.pacedBytes += message.size();
    if (peer.owed() > kMaxUnsentBytes) {
        shut(peer, false);
        return;
    }
    pace(peer);
}

void TcpListener::pace(Peer& peer) {
    if (peer.fd < 0 || peer.waiting() > 0 || peer.paced.empty()) return;
    const auto due = peer.lastBare + std::chrono::milliseconds(kUnframedGapMs);
    const auto now = std::chrono::steady_clock::now();
    if (now < due) {
        if (peer.pacer == nullptr) {
            peer.pacer = new QTimer(this);
            peer.pacer->setSingleShot(true);
            peer.pacer->setTimerType(Qt::PreciseTimer);
            connect(peer.pacer, &QTimer::timeout, this, [this, p = &peer] { pace(*p); });
        }
        if (!peer.pacer->isActive()) {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - now);
            peer.pacer->start(static_cast<int>(std::max<long long>(1, wait.count())));
        }
        return;
    }
    peer.pacedBytes -= peer.paced.front().size();
    peer.unsent = std::move(peer.paced.front());
    peer.unsentFrom = 0;
    peer.paced.pop_front();
    flush(peer);
}

void TcpListener::beginFrames(Peer& peer) {
    for (const std::string& message : peer.paced) peer.unsent += frameMessage(message);
    peer.paced.clear();
    peer.pacedBytes = 0;
    if (peer.pacer != nullptr) peer.pacer->stop();
    if (peer.waiting() > 0 && (peer.writer == nullptr || !peer.writer->isEnabled())) flush(peer);
}

void TcpListener::flush(Peer& peer) {
    if (peer.fd < 0) return;
    bool wrote = false;
    while (peer.waiting() > 0) {
        const ssize_t w = ::send(peer.fd, peer.unsent.data() + peer.unsentFrom, peer.waiting(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) {
            peer.unsentFrom += static_cast<std::size_t>(w);
            wrote = true;
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The rest leaves when the system has room again.
            if (peer.writer == nullptr) {
                peer.writer = new QSocketNotifier(static_cast<qintptr>(peer.fd), QSocketNotifier::Write, this);
                connect(peer.writer, &QSocketNotifier::activated, this, [this, p = &peer] { flush(*p); });
            }
            peer.writer->setEnabled(true);
            if (peer.unsentFrom > 0 && peer.unsentFrom * 2 > peer.unsent.size()) {
                peer.unsent.erase(0, peer.unsentFrom);
                peer.unsentFrom = 0;
            }
            return;
        }
        // The connection broke: what was waiting is lost with it.
        peer.unsent.clear();
        peer.unsentFrom = 0;
        if (peer.closing) {
            drop(peer.serial);
        } else {
            shut(peer, false);
        }
        return;
    }
    peer.unsent.clear();
    peer.unsentFrom = 0;
    if (peer.writer != nullptr) peer.writer->setEnabled(false);
    if (wrote) peer.lastBare = std::chrono::steady_clock::now();
    if (!peer.paced.empty()) return pace(peer);
    if (peer.closeWhenSent) drop(peer.serial);
}

void TcpListener::close(const std::string& connection) {
    auto it = peers_.find(connection);
    if (it != peers_.end() && !it->second->closing) {
        shut(*it->second, true);
    }
}

// Ends a connection: after its last messages (flushFirst) or at once. The
// server hears of it from the event loop like any other closed connection.
void TcpListener::shut(Peer& peer, bool flushFirst) {
    peer.closing = true;
    if (peer.reader != nullptr) peer.reader->setEnabled(false);
    if (flushFirst && peer.owed() > 0 && peer.fd >= 0) {
        peer.closeWhenSent = true;
        if (!peer.queued) {  // a queued peer is flushed when its read is done
            if (peer.waiting() > 0) {
                flush(peer);
            } else {
                pace(peer);
            }
        }
        if (peer.fd >= 0) QTimer::singleShot(kFlushGraceMs, this, [this, serial = peer.serial] { drop(serial); });
    } else {
        peer.unsent.clear();
        peer.unsentFrom = 0;
        peer.closeSocket();
    }
    QMetaObject::invokeMethod(this, [this, name = peer.name, serial = peer.serial] { finish(name, serial); },
                              Qt::QueuedConnection);
}

void TcpListener::drop(quint64 serial) {
    if (auto it = lingering_.find(serial); it != lingering_.end()) {
        lingering_.erase(it);  // closes it
        return;
    }
    // Not reported gone yet: it closes now, and is forgotten when its report comes.
    for (auto& [name, peer] : peers_) {
        if (peer->serial == serial) {
            peer->unsent.clear();
            peer->unsentFrom = 0;
            peer->closeSocket();
            return;
        }
    }
}

void TcpListener::finish(const std::string& name, quint64 serial) {
    auto it = peers_.find(name);
    if (it == peers_.end() || it->second->serial != serial) {
        return;  // already reported
    }
    std::unique_ptr<Peer> peer = std::move(it->second);
    peers_.erase(it);
    if (peer->queued) {
        std::erase(toFlush_, peer.get());
        peer->queued = false;
        flush(*peer);
    }
    if (peer->fd >= 0 && peer->owed() > 0) {
        // Still sending its last bytes: it goes once they are out (or cut off).
        lingering_.emplace(serial, std::move(peer));
    }
    if (events_ != nullptr) {
        events_->onClientDisconnected(name);
    }
}

}  // namespace sanguo
