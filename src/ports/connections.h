#pragma once
// What the battlefield server needs of the network: the open player
// connections, each named by "ip:port" of its peer, and the operator's log.

#include <string>
#include <string_view>

namespace sanguo {

class Connections {
public:
    virtual ~Connections() = default;
    // Sends one message: the exact GBK bytes of the game's message text, without
    // framing (the adapter puts it on the connection's wire). A failed send is ignored.
    virtual void send(const std::string& connection, const std::string& message) = 0;
    // Closes a connection; the adapter later reports it closed like any other.
    virtual void close(const std::string& connection) = 0;
};

// The operator's log: one line per event that matters. Never given a password.
class ServerLog {
public:
    virtual ~ServerLog() = default;
    virtual void line(std::string_view text) = 0;
};

}  // namespace sanguo
