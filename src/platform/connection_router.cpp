#include "platform/connection_router.h"

namespace sanguo {

class ConnectionRouter::Side final : public ConnectionEvents {
public:
    Side(ConnectionRouter& router, Connections& listener) : router_(router), listener_(listener) {}

    void onClientConnected(const std::string& connection) override {
        auto [it, isNew] = router_.owners_.emplace(connection, &listener_);
        if (!isNew) {
            listener_.close(connection);  // its report of the close is swallowed below
            return;
        }
        if (router_.events_ != nullptr) router_.events_->onClientConnected(connection);
    }
    void onMessage(const std::string& connection, std::string_view message) override {
        if (owns(connection) && router_.events_ != nullptr) router_.events_->onMessage(connection, message);
    }
    void onClientDisconnected(const std::string& connection) override {
        if (!owns(connection)) return;
        router_.owners_.erase(connection);
        if (router_.events_ != nullptr) router_.events_->onClientDisconnected(connection);
    }

private:
    bool owns(const std::string& connection) const {
        auto it = router_.owners_.find(connection);
        return it != router_.owners_.end() && it->second == &listener_;
    }

    ConnectionRouter& router_;
    Connections& listener_;
};

ConnectionRouter::ConnectionRouter() = default;
ConnectionRouter::~ConnectionRouter() = default;

ConnectionEvents& ConnectionRouter::eventsFrom(Connections& listener) {
    sides_.push_back(std::make_unique<Side>(*this, listener));
    return *sides_.back();
}

void ConnectionRouter::send(const std::string& connection, const std::string& message) {
    if (auto it = owners_.find(connection); it != owners_.end()) it->second->send(connection, message);
}

void ConnectionRouter::close(const std::string& connection) {
    if (auto it = owners_.find(connection); it != owners_.end()) it->second->close(connection);
}

}  // namespace sanguo
