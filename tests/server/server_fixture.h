#pragma once
// A battlefield server with recording fakes for its ports and a small roster of ten generals.

#include <gtest/gtest.h>

#include "../fakes/server_ports.h"
#include "protocol/fields.h"
#include "protocol/messages.h"
#include "server/battlefield_server.h"

namespace sanguo::testing {

// Ten generals: 1-8 of grade 1 and prestige 80, 9 and 10 of grade 2 and prestige 60. Factions
// alternate 1, 2; every general has 100 stamina, loyalty 90, rank 5.
inline std::vector<GameObject> smallRoster() {
    const char* names[] = {"刘备", "关羽", "张飞", "诸葛亮", "曹操", "孙权", "吕布", "周瑜", "赵云", "马超"};
    std::vector<GameObject> roster;
    for (int r = 1; r <= 10; ++r) {
        GameObject g;
        g.setNumber(r);
        g.setName(names[r - 1]);
        g.setGrade(r <= 8 ? 1 : 2);
        g.setPrestige(r <= 8 ? 80 : 60);
        g.setFaction(r % 2 ? 1 : 2);
        g.setLoyalty(90);
        g.setRank(5);
        g.setMaxStamina(100);
        g.setStamina(100);
        g.setMaxTroops(1000);
        g.setTroops(1000);
        g.setKnowledge(50);
        g.setForce(70);
        g.setStrategy(40);
        g.setSkillCount(5);
        roster.push_back(std::move(g));
    }
    return roster;
}

class ServerTest : public ::testing::Test {
protected:
    ServerTest() { server.startHosting(10, "203.0.113.5", "host"); }
    void TearDown() override { EXPECT_EQ(server.checkInvariants(), ""); }

    ServerState& state() { return server.state(); }
    RegistryEntry& entry(int n) { return state().playerRegistry.entry(n); }
    GameObject& general(int r) { return state().general(r); }
    const std::vector<std::string>& news() { return state().serverInfo.newsLog; }

    // Sends a message (UTF-8 text, converted to GBK) and returns what the server sent back.
    std::vector<Sent> exchange(const std::string& connection, std::string_view utf8) {
        server.onMessage(connection, gbk(utf8));
        return net.take();
    }
    std::vector<Sent> exchangeBytes(const std::string& connection, std::string_view bytes) {
        server.onMessage(connection, bytes);
        return net.take();
    }

    static std::string loginText(std::string_view kind, std::string_view disk) {
        return fromGbkLossy(buildMessage(MessageId::Login, {kind, kGameTitle, kGameVersion, disk}));
    }
    // Connects and logs in; returns the new player's number.
    int connectAndLogin(const std::string& connection, std::string_view kind = "01", std::string disk = "") {
        if (disk.empty()) disk = "disk-" + connection;
        server.onClientConnected(connection);
        auto replies = exchange(connection, loginText(kind, disk));
        EXPECT_EQ(replies.size(), 2u);
        return state().index.byConnection(connection);
    }
    // A new player with his first general drawn as roster number `first`.
    int newPlayer(const std::string& connection, std::string_view nickname, int first) {
        int n = connectAndLogin(connection);
        rng.script.push_back(first);
        auto replies = exchange(connection, "15" + std::string(nickname));
        EXPECT_EQ(replies, (std::vector<Sent>{{connection, "1703" + std::to_string(first)}}));
        return n;
    }
    std::string relay(MessageId sub, int from, int to, std::vector<FieldValue> data = {}) {
        return fromGbkLossy(buildRelay(sub, from, to, data));
    }
    // Two players in a battle: challenger c (nickname cn) and accepter a.
    void startBattle(const std::string& challenger, const std::string& accepter, std::string_view challengerName,
                     std::string_view accepterName) {
        exchange(challenger, "16" + std::string(accepterName));
        exchange(accepter, "18" + std::string(challengerName));
    }

    RecordingConnections net;
    ScriptedRandom rng;
    RecordingLog log;
    BattlefieldServer server{net, rng, log, smallRoster()};
};

}  // namespace sanguo::testing
