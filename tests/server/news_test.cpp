#include "server_fixture.h"

namespace sanguo::testing {
namespace {

using NewsTest = ServerTest;

TEST_F(NewsTest, PagesOfTheNews) {
    connectAndLogin("p1");
    auto& log = state().serverInfo.newsLog;
    log.clear();
    for (int i = 1; i <= 25; ++i) log.push_back("L" + std::to_string(i));
    auto lines = [](int first, int last) {
        std::string s = "11";
        for (int i = first; i <= last; ++i) s += "L" + std::to_string(i) + "\r\n";
        return s;
    };
    struct Case {
        int page;
        std::string reply;
    };
    const Case cases[] = {
        {0, lines(16, 25)}, {1, lines(6, 15)},  {2, lines(1, 5)},    {3, lines(1, 1)},
        {9, lines(1, 1)},   {-1, lines(1, 10)}, {-3, lines(21, 25)}, {-4, lines(25, 25)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exchange("p1", "1412" + std::to_string(c.page)), (std::vector<Sent>{{"p1", c.reply}})) << c.page;
    // a page number that overflows reads as the largest number and still gives line 1
    EXPECT_EQ(exchange("p1", "141299999999999999"), (std::vector<Sent>{{"p1", lines(1, 1)}}));
    EXPECT_EQ(exchange("p1", "1412-99999999999999"), (std::vector<Sent>{{"p1", lines(25, 25)}}));
}

// The news keeps its last 10000 lines; pages count over what is kept.
TEST_F(NewsTest, TheNewsKeepsItsLastTenThousandLines) {
    connectAndLogin("p1");
    state().serverInfo.newsLog = {"L1"};
    for (int i = 2; i <= 10005; ++i) state().addNews("L" + std::to_string(i));
    EXPECT_EQ(news().size(), 10000u);
    EXPECT_EQ(news().front(), "L6");
    std::string first = "11", last = "11";
    for (int i = 6; i <= 15; ++i) first += "L" + std::to_string(i) + "\r\n";
    for (int i = 9996; i <= 10005; ++i) last += "L" + std::to_string(i) + "\r\n";
    EXPECT_EQ(exchange("p1", "1412-1"), (std::vector<Sent>{{"p1", first}}));
    EXPECT_EQ(exchange("p1", "14120"), (std::vector<Sent>{{"p1", last}}));
}

TEST_F(NewsTest, NoticeGoesToEveryConnectionWithAnEntry) {
    newPlayer("p1", "ab", 1);
    connectAndLogin("p2");  // logged in, no nickname yet
    server.onClientConnected("p3");  // no login: no notice
    net.take();
    EXPECT_TRUE(server.broadcastNotice(2));
    EXPECT_EQ(net.take(), (std::vector<Sent>{{"p1", "262"}, {"p2", "262"}}));
    EXPECT_EQ(news().back(), "Zorv昭告：Zorv突变，服务器即将重启，请大家做好思想准备！");
    // the pause: refused with "busy" for five ticks, then sent again
    for (int t = 0; t < 5; ++t) {
        EXPECT_EQ(server.broadcastNotice(2).kind, NoticeOutcome::Busy);
        server.timerTick();
    }
    EXPECT_TRUE(net.sent.empty());
    EXPECT_TRUE(server.broadcastNotice(3));
    EXPECT_EQ(server.broadcastNotice(0).kind, NoticeOutcome::NoSuchNotice);
    EXPECT_EQ(server.broadcastNotice(6).kind, NoticeOutcome::NoSuchNotice);
}

TEST_F(NewsTest, NoticeRefusals) {
    server.setMaxPlayers(20);
    for (int i = 1; i <= 15; ++i) connectAndLogin("c" + std::to_string(i));
    NoticeOutcome outcome = server.broadcastNotice(1);
    EXPECT_EQ(outcome.kind, NoticeOutcome::Refused);
    EXPECT_EQ(outcome.text, "现在玩家已经不少了，不用再号召了。");
    server.onClientDisconnected("c15");
    EXPECT_TRUE(server.broadcastNotice(1));
    state().requestPause = 0;
    // ten generals, all free: notice 4 needs at most 10 free, notice 5 none
    EXPECT_TRUE(server.broadcastNotice(4));
    state().requestPause = 0;
    general(1).setOwner(1);
    auto five = server.broadcastNotice(5);
    EXPECT_EQ(five.text, "将士尚未被全部招完，现在结束三国Zorv为时尚早。");
    for (auto& g : state().generalRoster) g.setOwner(1);
    net.take();
    EXPECT_TRUE(server.broadcastNotice(5));
    EXPECT_EQ(net.sent.size(), 14u);
    EXPECT_EQ(net.sent[0].message, "265");
}

TEST(NoticeFour, RefusedWithElevenFreeGenerals) {
    RecordingConnections net;
    ScriptedRandom rng;
    RecordingLog log;
    auto roster = smallRoster();
    roster.push_back(roster[0]);  // eleven free generals
    BattlefieldServer server{net, rng, log, roster};
    server.startHosting(10, "", "h");
    EXPECT_EQ(server.broadcastNotice(4).text, "现在还有不少将士未被招收，现在决战为时尚早。");
    EXPECT_EQ(server.state().requestPause, 0);  // a refusal costs no pause
}

TEST_F(NewsTest, BackupRunsEverySixtiethTickWithPlayers) {
    int backups = 0;
    server.setBackupHandler([&](ServerState&) { ++backups; });
    for (int t = 0; t < 60; ++t) server.timerTick();
    EXPECT_EQ(backups, 0);  // no registry entry yet
    connectAndLogin("p1");
    for (int t = 0; t < 120; ++t) server.timerTick();
    EXPECT_EQ(backups, 2);
}

}  // namespace
}  // namespace sanguo::testing
