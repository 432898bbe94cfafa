#pragma once
// Recording fakes of the server's ports, shared by every test that runs a server in memory.

#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ports/connections.h"
#include "ports/seeded_random.h"
#include "protocol/gbk.h"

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

// Hands out the scripted numbers first, then a fixed pseudo-random sequence.
class ScriptedRandom : public Random {
public:
    int between(int a, int b) override {
        ++calls;
        if (!script.empty()) {
            int v = script.front();
            script.pop_front();
            EXPECT_TRUE(v >= a && v <= b) << v << " outside " << a << ".." << b;
            return v;
        }
        return fallback.between(a, b);
    }
    void reseed() override { ++reseeds; }
    std::deque<int> script;
    int calls = 0;
    int reseeds = 0;
    SeededRandom fallback{12345};
};

class RecordingLog : public ServerLog {
public:
    void line(std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

}  // namespace sanguo::testing
