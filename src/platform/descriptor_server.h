#pragma once
// A QTcpServer that hands every accepted descriptor over as it is, without a
// QTcpSocket around it: the listeners wrap it themselves.

#include <QTcpServer>

#include <functional>

namespace sanguo {

class DescriptorServer final : public QTcpServer {
public:
    explicit DescriptorServer(QObject* parent) : QTcpServer(parent) {}
    std::function<void(qintptr)> accepted;

protected:
    void incomingConnection(qintptr fd) override { accepted(fd); }
};

}  // namespace sanguo
