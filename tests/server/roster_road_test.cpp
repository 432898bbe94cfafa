// The server with the game's own roster of 401 generals.
#include "server_fixture.h"

namespace sanguo::testing {
namespace {

// Player i logs in on connection "c" followed by i and takes the nickname "p" followed by i, so
// number, connection and nickname can all be worked out from i.
TEST(RealRoster, FiftyNewPlayersEachGetADifferentWellKnownGeneralThenRecruit) {
    RecordingConnections net;
    ScriptedRandom rng;
    RecordingLog log;
    // No roster is passed here, unlike in the fixture, so the server falls back on its own 401
    // generals.
    BattlefieldServer server{net, rng, log};
    ASSERT_EQ(server.state().generalRoster.size(), 401u);
    server.startHosting(100, "", "h");
    std::set<int> drawn;
    for (int i = 1; i <= 50; ++i) {
        std::string c = "c" + std::to_string(i);
        server.onMessage(c, buildMessage(MessageId::Login, {"01", kGameTitle, kGameVersion, c}));
        server.onMessage(c, "15p" + std::to_string(i));
        ASSERT_EQ(net.sent.size(), 2u);
        auto joins = parseToClient(net.sent[1].message);
        ASSERT_TRUE(joins && joins->id() == MessageId::GeneralJoins);
        int r = static_cast<int>(joins->number(Field::general));
        // insert reports false for a number already in the set, which is how a general drawn twice
        // shows up.
        EXPECT_TRUE(drawn.insert(r).second);
        const GameObject& g = server.state().general(r);
        EXPECT_EQ(g.owner(), i);
        EXPECT_GT(g.stamina(), 0);
        EXPECT_EQ(server.state().serverInfo.newsLog.back(), "p" + std::to_string(i) + "招到了" + g.name() + "。");
        // Emptied on each turn, because the size check above counts the messages of one player
        // only.
        net.sent.clear();
    }
    // recruiting answers one of its three texts or a new general, and always stores the gold
    int first = *drawn.begin();
    int owner = server.state().general(first).owner();
    std::string c = "c" + std::to_string(owner);
    for (int k = 0; k < 30; ++k) {
        // The gold falls by one each time, from 400 to 371, so a value left over from the previous
        // request would fail the comparison below.
        server.onMessage(c, buildMessage(MessageId::Recruit, {first, 400 - k, 0}));
        ASSERT_EQ(net.sent.size(), 1u);
        auto reply = parseToClient(net.sent[0].message);
        ASSERT_TRUE(reply);
        if (reply->id() == MessageId::GeneralJoins) EXPECT_EQ(server.state().general(int(reply->number(Field::general))).owner(), owner);
        else EXPECT_EQ(reply->id(), MessageId::Info);
        EXPECT_EQ(server.state().playerRegistry.entry(owner).gold, 400 - k);
        net.sent.clear();
    }
    EXPECT_EQ(server.checkInvariants(), "");
}

}  // namespace
}  // namespace sanguo::testing
