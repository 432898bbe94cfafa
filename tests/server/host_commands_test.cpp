// The host's commands as every way of hosting runs them.
#include "server/host_commands.h"

#include "server_fixture.h"

namespace sanguo::testing {
namespace {

class HostCommandsTest : public ServerTest {};

TEST_F(HostCommandsTest, EachLineDoesWhatItsCommandSays) {
    using Stop = HostCommandResult::Stop;
    newPlayer("p1", "ab", 1);
    struct Case {
        const char* line;
        Stop stop;
        const char* log;
        bool noticeSent;
    };
    const Case cases[] = {
        {"", Stop::No, "", false},
        {"  notice 2 ", Stop::No, "", true},
        {"notice 3", Stop::No, "notice 3 not sent: busy, the last notice went out less than 5 seconds ago", false},
        {"notice 6", Stop::No, "notice: the notice number must be 1 to 5", false},
        {"notice x", Stop::No, "notice: the notice number must be 1 to 5", false},
        {"notice", Stop::No, "unknown command \"notice\"; commands: notice K (1 to 5), news, ledger, quit, destroy", false},
        {"news now", Stop::No, "unknown command \"news now\"; commands: notice K (1 to 5), news, ledger, quit, destroy", false},
        {"quit", Stop::Keep, "quit: stopping", false},
        {"destroy", Stop::Destroy, "destroy: stopping and emptying the backup", false},
    };
    for (const Case& c : cases) {
        HostCommandResult r = runHostCommand(server, c.line);
        EXPECT_EQ(r.stop, c.stop) << c.line;
        EXPECT_EQ(r.log, c.log) << c.line;
        EXPECT_EQ(net.take().size(), c.noticeSent ? 1u : 0u) << c.line;
    }
}

TEST_F(HostCommandsTest, NewsListsEveryLineNumberedWithItsBreaksIndented) {
    state().serverInfo.newsLog = {"建立\r\n地址", "ab加入"};
    HostCommandResult r = runHostCommand(server, "news");
    EXPECT_EQ(r.output, "    1 建立\n      地址\n    2 ab加入\n");
    EXPECT_EQ(r.stop, HostCommandResult::Stop::No);
}

TEST_F(HostCommandsTest, LedgerListsEachPlayersCopyAndEveryGeneralOwnedByNobodyValid) {
    newPlayer("p1", "ab", 1);
    newPlayer("p2", "曹操", 2);
    entry(2).gold = 340;
    entry(2).score = 25;
    general(3).setOwner(2);
    const std::string players = "player\t1\tab\tonline\t500\t0\t0\t1\nplayer\t2\t曹操\tonline\t340\t25\t0\t2,3\n";
    const std::string free = std::to_string(static_cast<int>(state().generalRoster.size()) - 3);
    EXPECT_EQ(runHostCommand(server, "ledger").output,
              players + "ledger\t2 players\t3 generals owned\t" + free + " free\t0 faults\n");

    // A general owned by no registered player, and a dead general still owned, are faults.
    general(5).setOwner(9);
    const int stamina = general(3).stamina();
    general(3).setStamina(0);
    EXPECT_EQ(runHostCommand(server, "ledger").output,
              "player\t1\tab\tonline\t500\t0\t0\t1\nplayer\t2\t曹操\tonline\t340\t25\t0\t2\n"
              "fault\t3\tdead but owned by 2\nfault\t5\towner 9 is no player\n"
              "ledger\t2 players\t2 generals owned\t" + std::to_string(std::stoi(free) - 1) + " free\t2 faults\n");
    general(5).setOwner(0);
    general(3).setStamina(stamina);
}

}  // namespace
}  // namespace sanguo::testing
