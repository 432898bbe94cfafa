#pragma once
// What the battlefield server needs of the world, and nothing more. The
// headless program and the desktop host implement these over Qt; tests use
// recording fakes.

#include <string>
#include <string_view>

namespace sanguo {

// The open player connections, each named by "ip:port" of its peer.
class Connections {
public:
    virtual ~Connections() = default;
    // Sends one message: the exact GBK bytes of the game's message text, without
    // framing (the adapter frames it). A failed send is ignored.
    virtual void send(const std::string& connection, const std::string& message) = 0;
    // Closes a connection; the adapter later reports it closed like any other.
    virtual void close(const std::string& connection) = 0;
};

// The server's random numbers; tests give fixed sequences.
class Random {
public:
    virtual ~Random() = default;
    // A uniform integer from a to b, both included.
    virtual int between(int a, int b) = 0;
    // Re-seeds from the clock at the points where the game does.
    virtual void reseed() = 0;
};

// The operator's log: one line per event that matters. Never given a password.
class ServerLog {
public:
    virtual ~ServerLog() = default;
    virtual void line(std::string_view text) = 0;
};

}  // namespace sanguo
