// The whole road inside one process: players register, recruit and set a
// password on one server; its backup is restored by a new server, where the
// continued login with the right password gets the generals back.

#include "../server/server_fixture.h"
#include "../fakes/memory_file_store.h"
#include "server/backup.h"

namespace sanguo::testing {
namespace {

class ServerBackupTest : public ServerTest {
protected:
    ServerBackupTest() {
        server.setBackupHandler([this](ServerState& s) { backupServer(s, backup, log); });
    }
    MemoryFileStore store;
    BackupFile backup{store, BackupSettings{}};
};

// A continued login on a fresh connection; returns the server's answers.
std::vector<Sent> continueGame(BattlefieldServer& server, RecordingConnections& net, const std::string& connection,
                               std::string_view nickname, std::string_view password) {
    server.onClientConnected(connection);
    server.onMessage(connection, gbk("0102  三国Zorv    (V1.32disk-" + connection));
    std::vector<Sent> greeting = net.take();
    int number = server.state().index.byConnection(connection);
    EXPECT_GT(number, 0);
    server.onMessage(connection, gbk("22" + fieldS10(nickname) + fieldS10(password) + fieldN6(number)));
    return net.take();
}

TEST_F(ServerBackupTest, RestoredPlayersContinueWithTheirPasswordAndGenerals) {
    int a = newPlayer("10.0.0.1:1", "ab", 1);
    int b = newPlayer("10.0.0.2:1", "曹丕", 2);
    rng.script = {3, 45};  // general 3 joins "ab"
    exchange("10.0.0.1:1", "20" + fieldN3(1) + fieldN8(400) + "5");
    ASSERT_EQ(general(3).owner(), a);
    exchange("10.0.0.1:1", "21" + fieldN6(a) + "01abcdef");
    ASSERT_FALSE(entry(a).password.empty());

    for (int t = 1; t < 60; ++t) server.timerTick();
    EXPECT_TRUE(store.files.empty()) << "no backup before the 60th tick";
    server.timerTick();
    ASSERT_EQ(store.files.count("serverlog.ini"), 1u);
    EXPECT_EQ(news().back(), "服务器自动备份完成。");

    // The host stops without warning; a new server restores from the same file.
    RecordingConnections net2;
    ScriptedRandom rng2;
    RecordingLog log2;
    BattlefieldServer server2{net2, rng2, log2, smallRoster()};
    server2.startHosting(10, "203.0.113.5", "host");
    BackupFile backup2{store, BackupSettings{}};
    ASSERT_EQ(restoreServer(server2.state(), backup2, log2), RestoreOutcome::Restored);
    EXPECT_EQ(server2.checkInvariants(), "");
    EXPECT_EQ(server2.state().onlineCount(), 0);

    auto wrong = continueGame(server2, net2, "10.0.0.9:1", "ab", "abcdeg");
    EXPECT_EQ(wrong, (std::vector<Sent>{{"10.0.0.9:1", gbk("11密码错误，请重新尝试连接！")}}));
    auto right = continueGame(server2, net2, "10.0.0.9:2", "ab", "abcdef");
    ASSERT_EQ(right.size(), 1u);
    // "1706" + gold N8 + score N8, then one general (N3 + N3 + N5 + tab) for each of the two.
    EXPECT_EQ(right[0].message.substr(0, 20), "1706" + fieldN8(400) + fieldN8(0));
    EXPECT_EQ(std::count(right[0].message.begin(), right[0].message.end(), '\t'), 2);
    // The player without a password continues with a blank one.
    auto other = continueGame(server2, net2, "10.0.0.9:3", "曹丕", "");
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].message.substr(0, 4), "1706");
    EXPECT_EQ(server2.checkInvariants(), "");
    (void)b;
}

}  // namespace
}  // namespace sanguo::testing
