#include "platform/tcp_link.h"

#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

#include <cerrno>

#include "platform/server_address.h"

namespace sanguo {

TcpLink::TcpLink(QObject* parent) : QObject(parent) {}

TcpLink::~TcpLink() { drop(); }

void TcpLink::drop() {
    if (!socket_) return;
    QTcpSocket* s = socket_;
    socket_ = nullptr;
    established_ = false;
    s->disconnect(this);
    s->abort();
    s->deleteLater();
}

void TcpLink::connect(const std::string& host, int port) {
    drop();
    decoder_ = FrameDecoder{};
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

void TcpLink::readAll() {
    const QByteArray bytes = socket_->readAll();
    const bool ok = decoder_.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    while (socket_) {
        std::optional<std::string> message = decoder_.next();
        if (!message) break;
        if (events_) events_->onMessage(*message);
    }
    if (!ok && socket_) lost();  // the server broke the framing: the connection ends
}

void TcpLink::lost() {
    if (!socket_) return;
    // Messages that came with the close are still handed out first.
    if (socket_->bytesAvailable() > 0) {
        readAll();
        if (!socket_) return;
    }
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
    const std::string frame = frameMessage(gbkMessage);
    sending_ = true;
    const qint64 size = static_cast<qint64>(frame.size());
    // Written through at once (as far as the system takes it), so that a
    // connection found broken fails this send.
    bool ok = socket_->write(frame.data(), size) == size;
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
    socket_->flush();
    if (socket_->bytesToWrite() > 0) socket_->waitForBytesWritten(milliseconds);
}

}  // namespace sanguo
