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

namespace e2e {
namespace {

// An opponent who floods relays is cut off for what he sends; the player who does not read
// meanwhile stays, and the one who deserted by being cut pays the fine.
TEST(HostileClients, ARelayFlooderIsCutNotTheSlowReader) {
    ServerProcess server;
    Player flooder = join(server, "Flood", "disk-flood");
    Player reader = join(server, "Reader", "disk-reader");
    startBattle(flooder, reader);
    const std::string big = relayMessage(flooder.number, reader.number, "04", std::string(60000, 'x'));
    for (int k = 0; k < 40; ++k) flooder->send(big);  // 2.4 MB at once; the reader reads none of it
    EXPECT_TRUE(flooder->waitClosed());
    EXPECT_TRUE(server.waitForLog("connection cut: " + flooder->name() + " sends more than"));
    EXPECT_TRUE(server.waitForLog("disconnect: " + flooder->name() + " player " + std::to_string(flooder.number) +
                                  " Flood (desertion fine"));
    // the reader is still served: what was relayed to him, then the answer to his own request
    reader->send("14list");
    std::optional<std::string> m;
    int relayed = 0;
    while ((m = reader->receive()) && m->rfind("19", 0) == 0) ++relayed;
    EXPECT_GT(relayed, 0);
    EXPECT_EQ(m, "13");  // nobody to list: the reader is still counted in his battle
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
