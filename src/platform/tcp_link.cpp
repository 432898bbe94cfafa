#include "platform/tcp_link.h"

#include <QTcpSocket>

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
    const auto address = parseServerAddress(host, port);
    if (!address) return;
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
    QObject::connect(s, &QTcpSocket::disconnected, this, [this, s] {
        if (s == socket_) lost();
    });
    QObject::connect(s, &QTcpSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError) {
        // A connect that fails is not reported; a connection that breaks is.
        if (s != socket_) return;
        if (established_) {
            lost();
        } else {
            drop();
        }
    });
    s->connectToHost(QString::fromStdString(address->host), static_cast<quint16>(address->port));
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

bool TcpLink::send(std::string_view gbkMessage) {
    if (!socket_ || !established_ || socket_->state() != QAbstractSocket::ConnectedState) return false;
    const std::string frame = frameMessage(gbkMessage);
    return socket_->write(frame.data(), static_cast<qint64>(frame.size())) == static_cast<qint64>(frame.size());
}

void TcpLink::close() { drop(); }

bool TcpLink::connected() const { return socket_ && established_; }

void TcpLink::flush(int milliseconds) {
    if (!socket_ || !established_) return;
    socket_->flush();
    if (socket_->bytesToWrite() > 0) socket_->waitForBytesWritten(milliseconds);
}

}  // namespace sanguo
