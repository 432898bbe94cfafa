#include "platform/tcp_link.h"

#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "platform/server_address.h"

namespace sanguo {

TcpLink::TcpLink(QObject* parent) : QObject(parent), offerWait_(new QTimer(this)), pacer_(new QTimer(this)) {
    offerWait_->setSingleShot(true);
    offerWait_->setTimerType(Qt::PreciseTimer);
    QObject::connect(offerWait_, &QTimer::timeout, this, [this] {
        if (!socket_) return;
        reader_.offerWaitOver();  // a server built to the unframed wire: it is spoken for good
        deliver();
    });
    pacer_->setSingleShot(true);
    pacer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(pacer_, &QTimer::timeout, this, [this] { pace(); });
}

TcpLink::~TcpLink() { drop(); }

void TcpLink::drop() {
    if (!socket_) return;
    QTcpSocket* s = socket_;
    socket_ = nullptr;
    established_ = false;
    offerWait_->stop();
    pacer_->stop();
    paced_.clear();
    s->disconnect(this);
    s->abort();
    s->deleteLater();
}

void TcpLink::connect(const std::string& host, int port) {
    drop();
    reader_ = ServerStreamReader{};
    const unsigned attempt = ++attempt_;
    const auto address = parseServerAddress(host, port);
    if (!address) return failLater(attempt);
    socket_ = new QTcpSocket(this);
    QTcpSocket* s = socket_;
    s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QObject::connect(s, &QTcpSocket::connected, this, [this, s] {
        if (s != socket_) return;
        established_ = true;
        if (events_) events_->onConnected();
    });
    QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] {
        if (s == socket_) readAll();
    });
    QObject::connect(s, &QTcpSocket::disconnected, this, [this, s] { broken(s); });
    QObject::connect(s, &QTcpSocket::errorOccurred, this, [this, s, attempt](QAbstractSocket::SocketError) {
        if (s != socket_) return;
        if (established_) return broken(s);
        drop();
        failLater(attempt);
    });
    // No answer in time: the connect has failed.
    QTimer::singleShot(connectTimeLimitMs_, this, [this, s, attempt] {
        if (s != socket_ || established_) return;
        drop();
        failLater(attempt);
    });
    s->connectToHost(QString::fromStdString(address->host), static_cast<quint16>(address->port));
}

void TcpLink::failLater(unsigned attempt) {
    QTimer::singleShot(0, this, [this, attempt] {
        if (attempt != attempt_ || socket_) return;  // another connect has begun since
        if (events_) events_->onConnectFailed();
    });
}

void TcpLink::broken(QTcpSocket* s) {
    if (s != socket_) return;
    if (!sending_) return lost();
    // A write found the connection broken: the core hears of it after its send returns.
    QTimer::singleShot(0, this, [this, s] {
        if (s == socket_) lost();
    });
}

// All bytes waiting are one read: on the unframed wire, one message.
void TcpLink::readAll() {
    const QByteArray bytes = socket_->readAll();
    const bool ok = reader_.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (reader_.waitingForOffer() && !offerWait_->isActive()) offerWait_->start(kFrameOfferWaitMs);
    if (!reader_.waitingForOffer()) offerWait_->stop();
    if (deliver() && !ok) lost();  // the server broke its wire's rules: the connection ends
}

bool TcpLink::deliver() {
    while (socket_) {
        std::optional<std::string> message = reader_.next();
        if (!message) break;
        if (events_) events_->onMessage(*message);
    }
    return socket_ != nullptr;
}

void TcpLink::lost() {
    if (!socket_) return;
    // Messages that came with the close are still handed out first, a greeting that waited for the offer too.
    if (socket_->bytesAvailable() > 0) {
        readAll();
        if (!socket_) return;
    }
    reader_.offerWaitOver();
    if (!deliver()) return;
    drop();
    if (events_) events_->onClosed();
}

bool TcpLink::peerGone() const {
    const qintptr fd = socket_->socketDescriptor();
    if (fd < 0) return true;
    char byte;
    const ssize_t n = ::recv(static_cast<int>(fd), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0) return true;  // the server's close is waiting to be read
    return n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
}

bool TcpLink::send(std::string_view gbkMessage) {
    if (!socket_ || !established_ || socket_->state() != QAbstractSocket::ConnectedState || peerGone()) return false;
    if (reader_.wire() == Wire::Framed) return write(frameMessage(gbkMessage));
    // Unframed, a message is one write, kept apart from the one before so the
    // server reads them as two; a message that waits its turn counts as sent.
    if (paced_.empty() && bareDue() <= 0) {
        const bool ok = write(std::string(gbkMessage));
        lastBare_ = std::chrono::steady_clock::now();
        return ok;
    }
    paced_.emplace_back(gbkMessage);
    if (!pacer_->isActive()) pacer_->start(static_cast<int>(std::max<long long>(1, bareDue())));
    return true;
}

long long TcpLink::bareDue() const {
    if (socket_->bytesToWrite() > 0) return 1;  // the last one has not left yet
    const auto due = lastBare_ + std::chrono::milliseconds(kUnframedGapMs);
    return std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now()).count();
}

void TcpLink::pace() {
    if (!socket_ || paced_.empty()) return;
    if (const long long wait = bareDue(); wait > 0) {
        pacer_->start(static_cast<int>(wait));
        return;
    }
    const std::string message = std::move(paced_.front());
    paced_.pop_front();
    QTcpSocket* s = socket_;
    const bool ok = write(message);
    lastBare_ = std::chrono::steady_clock::now();
    if (!ok) return broken(s);
    if (!paced_.empty()) pacer_->start(kUnframedGapMs);
}

// Written through at once (as far as the system takes it), so that a
// connection found broken fails this send.
bool TcpLink::write(const std::string& bytes) {
    sending_ = true;
    const qint64 size = static_cast<qint64>(bytes.size());
    bool ok = socket_->write(bytes.data(), size) == size;
    if (ok) {
        socket_->flush();
        ok = socket_->state() == QAbstractSocket::ConnectedState;
    }
    sending_ = false;
    return ok;
}

void TcpLink::close() { drop(); }

bool TcpLink::connected() const { return socket_ && established_; }

void TcpLink::flush(int milliseconds) {
    if (!socket_ || !established_) return;
    // Unframed messages still waiting their turn go out, each after its gap, within the time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    pacer_->stop();
    while (socket_ && !paced_.empty() && std::chrono::steady_clock::now() < deadline) {
        socket_->flush();
        if (socket_->bytesToWrite() > 0) socket_->waitForBytesWritten(10);
        if (const long long wait = bareDue(); wait > 0) {
            QThread::msleep(static_cast<unsigned long>(wait));
            continue;
        }
        const std::string message = std::move(paced_.front());
        paced_.pop_front();
        if (!write(message)) return;
        lastBare_ = std::chrono::steady_clock::now();
    }
    if (!socket_) return;
    socket_->flush();
    if (socket_->bytesToWrite() > 0) socket_->waitForBytesWritten(milliseconds);
}

}  // namespace sanguo
