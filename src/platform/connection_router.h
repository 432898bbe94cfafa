#pragma once
// One battlefield behind several listeners (the TCP players' and the browser
// players'): the server sees one set of connections, each name ("ip:port") owned
// by the listener that reported it, and what it sends or closes goes to that
// listener. A name one listener already owns is refused on the other: the server
// would mix the two up.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/tcp_listener.h"
#include "ports/connections.h"

namespace sanguo {

class ConnectionRouter final : public Connections {
public:
    ConnectionRouter();
    ~ConnectionRouter() override;
    ConnectionRouter(const ConnectionRouter&) = delete;
    ConnectionRouter& operator=(const ConnectionRouter&) = delete;

    // The server's events; set it before the listeners report anything.
    void setEvents(ConnectionEvents* events) { events_ = events; }
    // Where the listener reports its connections; the router lives as long as it reports.
    ConnectionEvents& eventsFrom(Connections& listener);

    // Connections port
    void send(const std::string& connection, const std::string& message) override;
    void close(const std::string& connection) override;

private:
    class Side;

    ConnectionEvents* events_ = nullptr;
    std::vector<std::unique_ptr<Side>> sides_;
    std::unordered_map<std::string, Connections*> owners_;
};

}  // namespace sanguo
