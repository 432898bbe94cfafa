// The sanity of the server's state: each rule, broken by hand, is found; the dead stay dead.
#include <functional>

#include "server_fixture.h"

namespace sanguo::testing {
namespace {

class InvariantsTest : public ServerTest {
protected:
    void SetUp() override {
        newPlayer("p1", "ab", 1);
        newPlayer("p2", "cd", 2);
    }
};

TEST_F(InvariantsTest, EachRuleBrokenByHandIsFound) {
    struct Case {
        const char* rule;
        std::function<void(ServerState&)> breakIt;
        const char* found;
    };
    const Case cases[] = {
        {"a connection names one entry", [](ServerState& s) { s.playerRegistry.entry(2).connection = "p1"; },
         "connection p1 names two entries"},
        {"an owner is an entry", [](ServerState& s) { s.general(5).setOwner(3); }, "general 5 has no owner entry"},
        {"a dead general has owner 0", [](ServerState& s) { s.general(1).setStamina(0); }, "dead general 1 has owner 1"},
        {"mode is 0..3", [](ServerState& s) { s.playerRegistry.entry(1).mode = 4; }, "entry 1 has mode 4"},
        {"the index follows the registry", [](ServerState& s) { s.playerRegistry.entry(2).nickname = "zz"; },
         "registry index out of step"},
    };
    for (const Case& c : cases) {
        ServerState saved = state();
        EXPECT_EQ(server.checkInvariants(), "") << c.rule;
        c.breakIt(state());
        EXPECT_EQ(server.checkInvariants(), c.found) << c.rule;
        state() = saved;
    }
}

// A general his owner reports without stamina has died: nobody owns him, nobody recruits him.
TEST_F(InvariantsTest, AGeneralReportedWithoutStaminaIsDead) {
    exchange("p1", "21     103  1  0    0     500");
    EXPECT_EQ(general(1).owner(), 0);
    EXPECT_EQ(general(1).stamina(), 0);
    exchange("p2", "21     202  2 -5    0     500       0");
    EXPECT_EQ(general(2).owner(), 0);
    EXPECT_EQ(server.checkInvariants(), "");
    // his former owner can report him no more
    exchange("p1", "21     103  1 90  900     400");
    EXPECT_EQ(general(1).stamina(), 0);
}

}  // namespace
}  // namespace sanguo::testing

namespace sanguo::testing {
namespace {

TEST(Routes, EveryMessageFromAPlayerHasItsHandler) {
    for (const MessageSpec& spec : messageTable()) {
        if (spec.direction != Direction::ToServer) continue;
        EXPECT_TRUE(BattlefieldServer::handles(spec.id)) << spec.code << spec.variant;
    }
}

}  // namespace
}  // namespace sanguo::testing
