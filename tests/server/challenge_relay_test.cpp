#include "server_fixture.h"

namespace sanguo::testing {
namespace {

// Three players: "ab" (1, general 1), "曹孟德" (2, general 2), "ef" (3, general 3).
class LobbyTest : public ServerTest {
protected:
    void SetUp() override {
        newPlayer("p1", "ab", 1);
        newPlayer("p2", "曹孟德", 2);
        newPlayer("p3", "ef", 3);
    }
};

TEST_F(LobbyTest, PlayerListShowsTruceAndHidesBattleAndHidden) {
    EXPECT_EQ(exchange("p1", "14list"), (std::vector<Sent>{{"p1", gbk("13ab\t1\t曹孟德\t2\tef\t3\t")}}));
    exchange("p2", "21     2042");
    exchange("p3", "21     3043");
    EXPECT_EQ(exchange("p1", "14list"), (std::vector<Sent>{{"p1", gbk("13ab\t1\t曹孟德_免战\t2\t")}}));
    exchange("p1", "21     1043");
    exchange("p2", "21     2043");
    EXPECT_EQ(exchange("p1", "14list"), (std::vector<Sent>{{"p1", "13"}}));
    exchange("p2", "21     2040");
    startBattle("p1", "p2", "ab", "曹孟德");
    net.take();
    EXPECT_EQ(exchange("p1", "14list"), (std::vector<Sent>{{"p1", "13"}}));
}

TEST_F(LobbyTest, ChallengeRoadToBattle) {
    EXPECT_EQ(exchange("p1", "16曹孟德"), (std::vector<Sent>{{"p2", gbk("16ab")}}));
    EXPECT_EQ(entry(2).mode, 1);
    EXPECT_EQ(entry(1).mode, 0);
    // a third player meets the waiting target busy; the challenger himself can still be challenged
    EXPECT_EQ(exchange("p3", "16曹孟德"), (std::vector<Sent>{{"p3", "12021"}}));
    EXPECT_EQ(exchange("p2", "18ab"), (std::vector<Sent>{{"p2", gbk("1705     1ab")}, {"p1", gbk("1705     2曹孟德")}}));
    EXPECT_EQ(entry(1).mode, 1);
    EXPECT_EQ(entry(2).mode, 1);
    EXPECT_EQ(entry(1).opponentNumber, 2);
    EXPECT_EQ(entry(2).opponentNumber, 1);
    EXPECT_EQ(news().back(), "ab对曹孟德之战开始！");
}

// The loser's report after an engagement names the general he has just lost: his gold and score
// count, the general stays as the engagement left him; any other general not his stays refused.
TEST_F(LobbyTest, TheLosersReportNamesTheGeneralHeLost) {
    startBattle("p1", "p2", "ab", "曹孟德");
    net.take();
    exchange("p1", relay(MessageId::EngagementResult, 1, 2, {-1}));
    exchange("p1", "21     102  1 50  900     620      15");
    EXPECT_EQ(entry(1).gold, 620);
    EXPECT_EQ(entry(1).score, 15);
    EXPECT_EQ(general(1).owner(), 0);
    EXPECT_EQ(general(1).stamina(), 0);
    exchange("p1", "21     102  3 50  900   99999      15");
    EXPECT_EQ(entry(1).gold, 620);
    // a general taken by the winner is the winner's: the loser's report leaves him alone
    exchange("p2", relay(MessageId::Dispatch, 2, 1, {2}));
    exchange("p2", relay(MessageId::EngagementResult, 2, 1, {2}));
    exchange("p2", "21     202  2  0    0     480       3");
    EXPECT_EQ(entry(2).gold, 480);
    EXPECT_EQ(general(2).owner(), 1);
    EXPECT_EQ(general(2).stamina(), 1);
}

TEST_F(LobbyTest, ChallengeRefusals) {
    exchange("p2", "21     2042");
    EXPECT_EQ(exchange("p1", "16曹孟德"), (std::vector<Sent>{{"p1", "12022"}}));
    EXPECT_EQ(exchange("p1", "16nobody"), (std::vector<Sent>{{"p1", gbk("00没有找到对方！")}}));
    EXPECT_EQ(exchange("stranger", "16ab"), (std::vector<Sent>{{"stranger", gbk("00没有找到对方！")}}));
    EXPECT_EQ(exchange("stranger", "18ab"), (std::vector<Sent>{{"stranger", gbk("00没有找到对方！")}}));
    server.onClientDisconnected("p3");
    EXPECT_EQ(exchange("p1", "16ef"), (std::vector<Sent>{{"p1", gbk("11对方已经离开战场。")}}));
    EXPECT_TRUE(net.closed.empty());
    // declining: the target is free again and the challenger is told
    exchange("p2", "21     2040");
    exchange("p1", "16曹孟德");
    EXPECT_EQ(exchange("p2", "1411     2ab"), (std::vector<Sent>{{"p1", gbk("11对方拒绝了你的挑战。")}}));
    EXPECT_EQ(entry(2).mode, 0);
}

TEST_F(LobbyTest, AcceptingAChallengerWhoIsNowInAnotherBattle) {
    exchange("p1", "16曹孟德");
    exchange("p1", "16ef");
    exchange("p2", "18ab");
    net.take();
    EXPECT_EQ(exchange("p3", "18ab"), (std::vector<Sent>{{"p3", "12021"}}));
    EXPECT_EQ(entry(3).mode, 0);
    EXPECT_EQ(entry(1).opponentNumber, 2);
}

// Challenged by "ef" while his own challenge was out, "ab" answers yes just after "曹孟德" took
// his challenge up: he is fighting already, and "ef" hears no instead of a second battle.
TEST_F(LobbyTest, AnAcceptanceFromAPlayerNowFightingIsANo) {
    exchange("p3", "16ab");
    exchange("p1", "16曹孟德");
    exchange("p2", "18ab");
    net.take();
    EXPECT_EQ(exchange("p1", "18ef"), (std::vector<Sent>{{"p3", gbk("11对方拒绝了你的挑战。")}}));
    EXPECT_EQ(entry(1).opponentNumber, 2);
    EXPECT_EQ(entry(2).opponentNumber, 1);
    EXPECT_EQ(entry(3).mode, 0);
    EXPECT_EQ(entry(3).opponentNumber, 0);
}

// "ab" (1) against "曹孟德" (2).
class BattleTest : public LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        startBattle("p1", "p2", "ab", "曹孟德");
        net.take();
    }
};

TEST_F(BattleTest, RelayForwardsTheSenderFieldByteForByte) {
    EXPECT_EQ(exchangeBytes("p1", "19     1     2072  5120"), (std::vector<Sent>{{"p2", "19     1072  5120"}}));
    EXPECT_EQ(exchangeBytes("p1", "19  1        2ZZanything"), (std::vector<Sent>{{"p2", "19  1   ZZanything"}}));
    EXPECT_EQ(exchange("p1", relay(MessageId::Dispatch, 1, 2, {1})), (std::vector<Sent>{{"p2", "19     1061"}}));
    EXPECT_EQ(entry(2).enemyGeneralNumber, 1);
}

TEST_F(BattleTest, EngagementResults) {
    struct Case {
        int v;
        std::string news;
        int owner, stamina, troops;
    };
    const Case cases[] = {
        {0, "曹孟德胜了ab一阵。ab鸣金收兵。", 1, 100, 1000},
        {1, "曹孟德胜了ab一阵。刘备归降了曹孟德。", 2, 1, 0},
    };
    for (const Case& c : cases) {
        exchange("p1", relay(MessageId::Dispatch, 1, 2, {1}));
        exchange("p2", relay(MessageId::Dispatch, 2, 1, {2}));
        EXPECT_EQ(exchange("p1", relay(MessageId::EngagementResult, 1, 2, {c.v})),
                  (std::vector<Sent>{{"p2", "19     108" + std::to_string(c.v)}, {"p1", "1201" + std::to_string(c.v)}}));
        EXPECT_EQ(news().back(), c.news);
        EXPECT_EQ(general(1).owner(), c.owner);
        EXPECT_EQ(general(1).stamina(), c.stamina);
        EXPECT_EQ(general(1).troops(), c.troops);
        EXPECT_EQ(entry(1).enemyGeneralNumber, 0);
        EXPECT_EQ(entry(2).enemyGeneralNumber, 0);
    }
    // the winner's general falls the other way
    EXPECT_EQ(exchange("p2", relay(MessageId::EngagementResult, 2, 1, {-2})),
              (std::vector<Sent>{{"p1", "19     208-2"}, {"p2", "1201-2"}}));
    EXPECT_EQ(news().back(), "ab胜了曹孟德一阵。关羽阵亡。");
    EXPECT_EQ(general(2).owner(), 0);
    EXPECT_EQ(general(2).stamina(), 0);
    EXPECT_EQ(state().freeGeneralCount(), 7);  // never drawn again
}

// Both generals go down in the same round and both losers report. The report heard first counts
// as usual; the second finds its winner beaten too, so his captive goes free instead of over.
TEST_F(BattleTest, BothGeneralsCapturedInOneRound) {
    exchange("p1", relay(MessageId::Dispatch, 1, 2, {1}));
    exchange("p2", relay(MessageId::Dispatch, 2, 1, {2}));
    exchange("p1", relay(MessageId::EngagementResult, 1, 2, {1}));
    EXPECT_EQ(exchange("p2", relay(MessageId::EngagementResult, 2, 1, {2})),
              (std::vector<Sent>{{"p1", "19     208" "2"}, {"p2", "1201" "2"}}));
    EXPECT_EQ(general(1).owner(), 2);
    EXPECT_EQ(general(2).owner(), 0);
    EXPECT_EQ(general(2).stamina(), 1);
    EXPECT_EQ(general(2).troops(), 0);
    EXPECT_EQ(news().back(), "ab与曹孟德两败俱伤，关羽趁乱脱身。");
    EXPECT_EQ(state().freeGeneralCount(), 8);  // seven before, and he can be recruited again
}

// Both players retreat at once: the first retreat ends the battle, the second is passed to
// nobody, and the penalty its sender paid is kept all the same.
TEST_F(BattleTest, BothRetreatAtOnce) {
    exchange("p1", relay(MessageId::Retreat, 1, 2, {321}));
    EXPECT_EQ(exchange("p2", relay(MessageId::Retreat, 2, 1, {150})), std::vector<Sent>{});
    EXPECT_EQ(entry(1).gold, 321);
    EXPECT_EQ(entry(2).gold, 150);
    EXPECT_EQ(entry(2).mode, 0);
    // only that one crossing retreat counts
    exchange("p2", relay(MessageId::Retreat, 2, 1, {99999}));
    EXPECT_EQ(entry(2).gold, 150);
}

TEST_F(BattleTest, RetreatEndsTheBattle) {
    EXPECT_EQ(exchange("p1", relay(MessageId::Retreat, 1, 2, {321})), (std::vector<Sent>{{"p2", "19     109321"}}));
    EXPECT_EQ(entry(1).gold, 321);
    EXPECT_EQ(news().back(), "曹孟德打败了ab！");
    for (int n : {1, 2}) {
        EXPECT_EQ(entry(n).mode, 0);
        EXPECT_EQ(entry(n).opponentNumber, 0);
        EXPECT_EQ(entry(n).enemyGeneralNumber, 0);
    }
}

TEST_F(BattleTest, OfflineOpponentGivesOpponentGone) {
    exchange("p2", relay(MessageId::Dispatch, 2, 1, {2}));
    server.onClientDisconnected("p2");
    EXPECT_EQ(exchange("p1", relay(MessageId::SkillChoice, 1, 2, {1, 3, 50})), (std::vector<Sent>{{"p1", "12off"}}));
    EXPECT_EQ(entry(1).mode, 0);
    EXPECT_EQ(entry(1).opponentNumber, 0);
    EXPECT_EQ(entry(1).enemyGeneralNumber, 0);
}

TEST_F(BattleTest, EngagementReportAndQuit) {
    EXPECT_EQ(exchange("p2", fromGbkLossy(buildMessage(MessageId::EngagementReport, {2, 2, 40, 600, 900, 77}))),
              std::vector<Sent>{});
    EXPECT_EQ(general(2).stamina(), 40);
    EXPECT_EQ(general(2).troops(), 600);
    EXPECT_EQ(entry(2).gold, 900);
    EXPECT_EQ(entry(2).score, 77);
    // "24" with the opponent: the opponent is freed and told, the sender is dropped
    EXPECT_EQ(exchange("p1", "24     1     2"), (std::vector<Sent>{{"p2", "12off"}}));
    EXPECT_EQ(net.takeClosed(), std::vector<std::string>{"p1"});
    EXPECT_EQ(news().back(), "ab一败涂地，退出三国Zorv战场 。");
    EXPECT_EQ(entry(1).nickname, "");
    EXPECT_EQ(entry(1).connection, "");
    EXPECT_EQ(entry(1).diskId, "");
    EXPECT_EQ(entry(2).mode, 0);
    size_t lines = news().size();
    server.onClientDisconnected("p1");  // the closed connection no longer has an entry
    EXPECT_EQ(news().size(), lines);
    // "24" alone handles only the sender
    EXPECT_EQ(exchange("p3", "24     3"), std::vector<Sent>{});
    EXPECT_EQ(net.takeClosed(), std::vector<std::string>{"p3"});
    EXPECT_EQ(entry(3).nickname, "");
}

TEST_F(BattleTest, TimeoutDropsTheSilentOpponentWhoPaysTheFine) {
    exchange("p1", relay(MessageId::Dispatch, 1, 2, {1}));  // the fine of p2 counts general 1
    EXPECT_EQ(exchange("p1", "25     1     2"), std::vector<Sent>{});
    EXPECT_EQ(entry(1).mode, 0);
    EXPECT_EQ(net.takeClosed(), std::vector<std::string>{"p2"});
    server.onClientDisconnected("p2");
    // (100 + 50 + 1000 + 70 + 40 + 10 x 5) / 2 = 655, capped at 500
    EXPECT_EQ(entry(2).gold, 0);
    EXPECT_EQ(entry(2).mode, 0);
    EXPECT_EQ(news().back(), "曹孟德离开了战场。");
}

TEST_F(LobbyTest, DesertionFine) {
    struct Case {
        int mode, enemyGeneral, gold, goldAfter;
    };
    const Case cases[] = {
        {1, 1, 120, 0},    // the figures of general 1 give 655, capped at the gold
        {1, 1, 1000, 345},
        {1, 0, 500, 200},  // no enemy general yet: 300
        {1, 0, 100, 0},
        {2, 1, 500, 500},  // truce and hidden cost nothing
        {3, 0, 500, 500},
    };
    for (const Case& c : cases) {
        entry(3).mode = c.mode;
        entry(3).enemyGeneralNumber = c.enemyGeneral;
        entry(3).gold = c.gold;
        server.onClientDisconnected("p3");
        EXPECT_EQ(entry(3).gold, c.goldAfter) << c.mode << " " << c.enemyGeneral << " " << c.gold;
        EXPECT_EQ(entry(3).mode, c.mode == 1 ? 0 : c.mode);
        EXPECT_EQ(news().back(), "ef离开了战场。");
        state().setConnection(3, "p3");
    }
    // a challenged player who leaves before answering pays too
    entry(3).mode = 0;
    EXPECT_EQ(exchange("p1", "16ef"), (std::vector<Sent>{{"p3", "16ab"}}));
    server.onClientDisconnected("p3");
    EXPECT_EQ(entry(3).gold, 200);
    // a connection without a login writes nothing
    size_t lines = news().size();
    server.onClientDisconnected("never-logged-in");
    EXPECT_EQ(news().size(), lines);
    EXPECT_EQ(log.lines.back(), "disconnect: never-logged-in (no player)");
}

}  // namespace
}  // namespace sanguo::testing
