// Clients that misbehave on purpose: each must hurt only itself.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "players.h"
#include "protocol/framing.h"

namespace e2e {
namespace {

class HostilePeers : public OnBothWires {};
E2E_ON_BOTH_WIRES(HostilePeers);

// An opponent who floods relays is cut off for what he sends; the player who does not read
// meanwhile stays, and the one who deserted by being cut pays the fine.
TEST_P(HostilePeers, ARelayFlooderIsCutNotTheSlowReader) {
    ServerProcess server;
    Player flooder = join(server, wire(), "Flood", "disk-flood");
    Player reader = join(server, wire(), "Reader", "disk-reader");
    startBattle(flooder, reader);
    const std::string big = relayMessage(flooder.number, reader.number, "04", std::string(60000, 'x'));
    // 2.4 MB (framed at once, unframed as fast as that wire goes); the reader reads none of it
    flooder->sendUntilCut(big, 40);
    EXPECT_TRUE(flooder->waitClosed());
    EXPECT_TRUE(server.waitForLog("connection cut: " + flooder->name() + " sends more than"));
    EXPECT_TRUE(server.waitForLog("disconnect: " + flooder->name() + " player " + std::to_string(flooder.number) +
                                  " Flood (desertion fine"));
    // The reader is still served: what was relayed to him, then the answer to his own request.
    // Unframed, what he let pile up runs together in his reads, the answer too (the wire's own
    // limit): the relays are counted in the bytes.
    // The answer "13" comes last: nobody to list, the reader is still counted in his battle.
    reader->send("14list");
    std::string seen;
    while (seen.size() < 2 || seen.compare(seen.size() - 2, 2, "13") != 0) {
        const std::optional<std::string> m = reader->receive();
        if (!m) break;
        seen += *m;
    }
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.substr(seen.size() - 2), "13");
    seen.resize(seen.size() - 2);
    const std::string relay = forwarded(flooder.number, "04");
    std::size_t relayed = 0;
    for (auto at = seen.find(relay); at != std::string::npos; at = seen.find(relay, at + 1)) ++relayed;
    EXPECT_GT(relayed, 0u);
    EXPECT_EQ(seen.size(), relayed * (relay.size() + 60000));  // whole relays, nothing else
}

// A message above the limit in one read, on either wire, cuts only its sender.
TEST_P(HostilePeers, AnOversizedMessageIsCutNotTheOthers) {
    ServerProcess server;
    Player bystander = join(server, wire(), "Calm", "disk-calm");
    Client oversized(server.port(), wire());
    ASSERT_EQ(oversized.receive(), "01");
    // Framed: a frame announced above the limit. Unframed: one send above the limit, again until
    // the server cuts (were a send split on its way, its pieces would still overdraw the input rate).
    const std::string tooBig = "15" + std::string(sanguo::kMaxFrameBytes, 'x');
    oversized.sendUntilCut(tooBig, 100);
    EXPECT_TRUE(oversized.waitClosed());
    EXPECT_TRUE(server.waitForLog("connection cut: " + oversized.name() + " sends more than"));
    EXPECT_EQ(newsPage(bystander, "0").find("xxx"), std::string::npos);
    EXPECT_TRUE(bystander->quiet());
}

// A final backup that cannot be written (here its name is taken by a folder) is not a clean stop.
TEST(HostileClients, AFailedFinalBackupFailsTheExitWithTheReason) {
    ServerProcess server;
    Player keeper = join(server, "Keeper", "disk-keeper");
    std::filesystem::create_directories(std::filesystem::path(server.dataDir()) / "serverlog.ini" / "in-the-way");
    EXPECT_EQ(server.stop(SIGTERM), 1);
    EXPECT_NE(server.log().find("final backup failed: Is a directory; exit status 1"), std::string::npos)
        << server.log();
}

// Out of file descriptors, the server rests instead of spinning on the connections it cannot take,
// its backups are still written, and a newcomer gets in as soon as descriptors are free again.
TEST(HostileClients, AtTheDescriptorLimitTheServerRestsAndRecovers) {
    ServerProcess server({"--backup-ticks", "1", "--max-players", "100"}, 96);
    Player early = join(server, "Early", "disk-early");  // something to back up
    std::vector<std::unique_ptr<Client>> crowd;
    for (int i = 0; i < 150; ++i) crowd.push_back(std::make_unique<Client>(server.port()));
    ASSERT_TRUE(server.waitForLog("cannot accept connections")) << server.log();
    const double before = server.cpuSeconds();
    std::this_thread::sleep_for(2s);
    EXPECT_LT(server.cpuSeconds() - before, 0.5);  // spinning takes the whole two seconds
    EXPECT_TRUE(server.waitForLog("backup written")) << server.log();
    EXPECT_EQ(server.log().find("backup could not be written"), std::string::npos) << server.log();
    crowd.clear();
    Player late = join(server, "Late", "disk-late");
    EXPECT_GT(late.number, 0);
}

}  // namespace
}  // namespace e2e
