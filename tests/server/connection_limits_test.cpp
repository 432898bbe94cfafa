// Connections that never log in, or never name themselves, are closed after their limits; too
// many waiting for their login make the oldest of them go.
#include "server_fixture.h"

namespace sanguo::testing {
namespace {

class ConnectionLimitsTest : public ServerTest {
protected:
    void SetUp() override { server.setConnectionLimits({2, 3, 4}); }
    // The connections closed by the next tick.
    std::vector<std::string> tick() {
        server.timerTick();
        std::vector<std::string> closed = net.takeClosed();
        for (const std::string& c : closed) server.onClientDisconnected(c);
        return closed;
    }
};

TEST_F(ConnectionLimitsTest, SlowConnectionsAreClosedAfterTheirLimits) {
    server.onClientConnected("idle");
    net.take();
    connectAndLogin("half");
    newPlayer("done", "ab", 1);
    connectAndLogin("back", "02");
    const std::vector<std::vector<std::string>> closedAtTick = {{}, {}, {"idle"}, {"half", "back"}, {}, {}};
    for (size_t t = 0; t < closedAtTick.size(); ++t) EXPECT_EQ(tick(), closedAtTick[t]) << "tick " << t + 1;
    for (const char* line : {"connection closed: idle (no login within 2 s)",
                             "connection closed: half (no nickname within 3 s)"})
        EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), line), log.lines.end()) << line;
}

TEST_F(ConnectionLimitsTest, ANameInTimeKeepsTheConnection) {
    connectAndLogin("slow");
    tick();
    tick();
    rng.script.push_back(2);
    exchange("slow", "15cd");
    for (int t = 0; t < 5; ++t) EXPECT_EQ(tick(), std::vector<std::string>{});
}

TEST_F(ConnectionLimitsTest, TooManyWaitingForALoginMakeTheOldestGo) {
    server.setMaxPlayers(2);  // room for 4 x 2 = 8 without a login
    connectAndLogin("player");  // a login makes room
    for (int k = 1; k <= 8; ++k) server.onClientConnected("w" + std::to_string(k));
    EXPECT_TRUE(net.takeClosed().empty());
    server.onClientConnected("w9");
    EXPECT_EQ(net.takeClosed(), std::vector<std::string>{"w1"});
    server.onClientDisconnected("w1");
    server.onClientConnected("w10");
    EXPECT_EQ(net.takeClosed(), std::vector<std::string>{"w2"});
    EXPECT_EQ(log.lines.back(), "connection closed: w2 (the oldest of 8 connections without a login)");
}

}  // namespace
}  // namespace sanguo::testing
