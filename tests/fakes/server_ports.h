#pragma once
// Fakes of the server's ports, shared by every test that runs a server in memory.

#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ports/connections.h"
#include "protocol/gbk.h"
#include "random_ports.h"

namespace sanguo::testing {

inline std::string gbk(std::string_view utf8) { return toGbk(utf8).value(); }

struct Sent {
    std::string connection;
    std::string message;  // GBK bytes
    bool operator==(const Sent&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Sent& s) {
    return os << s.connection << " <- \"" << fromGbkLossy(s.message) << "\"";
}

class RecordingConnections : public Connections {
public:
    void send(const std::string& connection, const std::string& message) override { sent.push_back({connection, message}); }
    void close(const std::string& connection) override { closed.push_back(connection); }
    std::vector<Sent> take() { return std::exchange(sent, {}); }
    std::vector<std::string> takeClosed() { return std::exchange(closed, {}); }
    std::vector<Sent> sent;
    std::vector<std::string> closed;
};

// Keeps what the server sends and closes in one queue, in order, for the test to carry to the
// players' programs.
class QueuedConnections : public Connections {
public:
    struct Out {
        std::string connection, message;
        bool close = false;
    };
    std::deque<Out> queue;
    void send(const std::string& c, const std::string& m) override { queue.push_back({c, m, false}); }
    void close(const std::string& c) override { queue.push_back({c, {}, true}); }
};

class RecordingLog : public ServerLog {
public:
    void line(std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

}  // namespace sanguo::testing
