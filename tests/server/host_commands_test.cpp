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
        {"notice", Stop::No, "unknown command \"notice\"; commands: notice K (1 to 5), news, quit, destroy", false},
        {"news now", Stop::No, "unknown command \"news now\"; commands: notice K (1 to 5), news, quit, destroy", false},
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

}  // namespace
}  // namespace sanguo::testing
