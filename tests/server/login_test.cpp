#include "server/password_hash.h"
#include "server_fixture.h"

namespace sanguo::testing {
namespace {

using LoginTest = ServerTest;

TEST_F(LoginTest, RoadOfANewPlayer) {
    server.onClientConnected("10.0.0.1:5000");
    EXPECT_EQ(net.take(), (std::vector<Sent>{{"10.0.0.1:5000", "01"}}));
    EXPECT_EQ(exchange("10.0.0.1:5000", "0101  三国Zorv    (V1.32WD-123"),
              (std::vector<Sent>{{"10.0.0.1:5000", "17041"}}));
    EXPECT_EQ(entry(1).gold, 500);
    EXPECT_EQ(entry(1).diskId, "WD-123");
    rng.script = {4};
    EXPECT_EQ(exchange("10.0.0.1:5000", "15孔明"), (std::vector<Sent>{{"10.0.0.1:5000", "17034"}}));
    EXPECT_EQ(entry(1).nickname, "孔明");
    EXPECT_EQ(general(4).owner(), 1);
    EXPECT_EQ(news().back(), "孔明招到了诸葛亮。");
    EXPECT_EQ(news()[news().size() - 2], "孔明加入了本次三国Zorv大战！");
    EXPECT_EQ(log.lines[0], "login accepted: 10.0.0.1:5000 as player 1 (new game)");
    EXPECT_EQ(log.lines[1], "registration: 10.0.0.1:5000 player 1 is 孔明");
}

TEST_F(LoginTest, RefusalsCloseTheConnection) {
    newPlayer("p1", "ab", 1);
    const std::string full = "由于人数已达服务器上限，服务器拒绝您的连接申请。";
    struct Case {
        std::string message;
        std::string refusal;
        std::string reason;
    };
    const Case cases[] = {
        {"0101  三国Zorf    (V1.32d9", "您的游戏种类与服务器不匹配，请到Velmora网下载三国Zorv(V1.32！", "wrong game title"},
        {"0101  三国ZORV    (V1.32d9", "您的游戏种类与服务器不匹配，请到Velmora网下载三国Zorv(V1.32！", "wrong game title"},
        {"0101  三国Zorv    (V1.31d9", "您的游戏版本与服务器不匹配，请下载并安装使用三国Zorv(V1.32！", "wrong version"},
        {"0101  三国Zorv    (V1.32disk-p1",
         "您已连线此服务器，不能再连了！\r\n如果您是以前连接过此服务器，您可以点击‘继续游戏’重连服务器。",
         "computer already has a player"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exchange("p9", c.message), (std::vector<Sent>{{"p9", gbk("00" + c.refusal)}})) << c.message;
        EXPECT_EQ(net.takeClosed(), std::vector<std::string>{"p9"});
        EXPECT_EQ(log.lines.back(), "login refused: p9 (" + c.reason + ")");
    }
    // the same computer may still continue a game
    EXPECT_EQ(exchange("p9", "0102  三国Zorv    (V1.32disk-p1"), (std::vector<Sent>{{"p9", "17042"}}));
    // capacity: limit 2 with two online refuses; with one gone offline it accepts
    server.setMaxPlayers(2);
    EXPECT_EQ(exchange("p3", loginText("01", "d3")), (std::vector<Sent>{{"p3", gbk("00" + full)}}));
    server.onClientDisconnected("p9");
    // p9's entry 2, left blank and vacant, is taken again
    EXPECT_EQ(exchange("p3", loginText("01", "d3")), (std::vector<Sent>{{"p3", "17042"}}));
}

TEST(LoginBeforeHosting, EveryLoginIsRefusedForCapacity) {
    RecordingConnections net;
    ScriptedRandom rng;
    RecordingLog log;
    BattlefieldServer server{net, rng, log, smallRoster()};
    server.onMessage("c", gbk("0101  三国Zorv    (V1.32disk"));
    ASSERT_FALSE(net.sent.empty());
    EXPECT_EQ(net.sent.back().message, gbk("00由于人数已达服务器上限，服务器拒绝您的连接申请。"));
    EXPECT_FALSE(server.startHosting(1, "", "h"));
    EXPECT_FALSE(server.startHosting(101, "", "h"));
    EXPECT_TRUE(server.startHosting(2, "1.2.3.4", "h"));
    ASSERT_FALSE(server.state().serverInfo.newsLog.empty());
    EXPECT_EQ(server.state().serverInfo.newsLog.front(), "三国Zorv战场建立成功！\r\n服务器地址：\r\n1.2.3.4");
    EXPECT_TRUE(server.setMaxPlayers(100));
    EXPECT_FALSE(server.setMaxPlayers(101));
}

TEST_F(LoginTest, EmptyDiskIdMeetsEveryEntryWithoutOne) {
    connectAndLogin("c1", "02");  // a continued game gets an entry without identity
    const std::vector<Sent> sent = exchange("c2", "0101  三国Zorv    (V1.32");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().message.substr(0, 2), "00");
}

TEST_F(LoginTest, RegistrationRefusals) {
    newPlayer("p1", "ab", 1);
    connectAndLogin("p2");
    EXPECT_EQ(exchange("p2", "15 ab"), (std::vector<Sent>{{"p2", "12name"}}));  // " ab" reads like "ab"
    EXPECT_EQ(exchange("p2", "15"), (std::vector<Sent>{{"p2", "12name"}}));     // empty matches p2's own entry
    EXPECT_EQ(exchange("nobody", "15xy"), (std::vector<Sent>{{"nobody", gbk("00出错！")}}));
    // a TAB or a line break in a name would forge list items and news lines
    for (const char* forged : {"15x\t9\ty", "15xy\r\n", "15\x7Fxy"})
        EXPECT_EQ(exchange("p2", forged), (std::vector<Sent>{{"p2", "12name"}})) << forged;
    EXPECT_TRUE(entry(2).nickname.empty());
    EXPECT_TRUE(net.closed.empty());
    // with no general left to draw the name is taken and nothing more is sent
    for (auto& g : state().generalRoster) g.setOwner(1);
    EXPECT_EQ(exchange("p2", "15xy"), std::vector<Sent>{});
    EXPECT_EQ(entry(2).nickname, "xy");
}

class ContinuedLoginTest : public ServerTest {
protected:
    // "ab" owns generals 3 and 7 with changed figures, sets a password and leaves.
    void SetUp() override {
        newPlayer("old", "ab", 3);
        general(7).setOwner(1);
        general(7).setStamina(55);
        general(7).setTroops(321);
        entry(1).score = 12;
        EXPECT_EQ(exchange("old", "21     101abcd"), (std::vector<Sent>{{"old", gbk("11密码设置成功！")}}));
        server.onClientDisconnected("old");
    }
    std::string continued(std::string_view nick, std::string_view pw, int number) {
        return fromGbkLossy(buildMessage(MessageId::ContinuedLogin, {nick, pw, number}));
    }
};

TEST_F(ContinuedLoginTest, MovesTheRecordAndItsGeneralsToTheNewNumber) {
    int e = connectAndLogin("new", "02");
    EXPECT_EQ(e, 2);
    EXPECT_EQ(exchange("new", continued("ab", "abcd", 2)),
              (std::vector<Sent>{{"new", "1706     500      12  3100 1000\t  7 55  321\t"}}));
    EXPECT_EQ(entry(2).nickname, "ab");
    EXPECT_EQ(entry(2).connection, "new");
    EXPECT_EQ(entry(2).diskId, "disk-old");
    EXPECT_EQ(entry(1).nickname, "");
    EXPECT_EQ(entry(1).connection, "");
    EXPECT_EQ(general(3).owner(), 2);
    EXPECT_EQ(general(7).owner(), 2);
    EXPECT_EQ(news().back(), "ab再次回到了战场！");
    EXPECT_EQ(log.lines.back(), "login accepted: new ab returns from player 1 as player 2");
}

TEST_F(ContinuedLoginTest, Refusals) {
    struct Case {
        std::string nick, pw;
        std::string reply;
    };
    const Case cases[] = {
        {"ab", "abce", "11密码错误，请重新尝试连接！"},
        {"ab", "", "11密码错误，请重新尝试连接！"},
        {"zz", "abcd", "11没有找到这个昵称，或者此昵称已经被人占用！请重新尝试连接。"},
    };
    int k = 0;
    for (const Case& c : cases) {
        std::string conn = "c" + std::to_string(++k);
        int e = connectAndLogin(conn, "02");
        EXPECT_EQ(exchange(conn, continued(c.nick, c.pw, e)), (std::vector<Sent>{{conn, gbk(c.reply)}}));
        EXPECT_EQ(net.takeClosed(), std::vector<std::string>{conn});
        server.onClientDisconnected(conn);
    }
    for (const std::string& line : log.lines) EXPECT_EQ(line.find("abc"), std::string::npos) << line;
    // online players cannot be taken over
    int e = connectAndLogin("x", "02");
    exchange("x", continued("ab", "abcd", e));
    int f = connectAndLogin("y", "02");
    EXPECT_EQ(exchange("y", continued("ab", "abcd", f)),
              (std::vector<Sent>{{"y", gbk("11没有找到这个昵称，或者此昵称已经被人占用！请重新尝试连接。")}}));
}

TEST_F(LoginTest, EmptyPasswordOpensOnlyARecordWithoutOne) {
    newPlayer("p1", "ab", 1);
    server.onClientDisconnected("p1");
    int e = connectAndLogin("p2", "02");
    auto reply = exchange("p2", fromGbkLossy(buildMessage(MessageId::ContinuedLogin, {"ab", "", e})));
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_EQ(reply[0].message.substr(0, 4), "1706");
}

TEST_F(LoginTest, PasswordIsKeptOnlyAsASaltedHash) {
    newPlayer("p1", "ab", 1);
    exchange("p1", "21     101secret1");
    newPlayer("p2", "cd", 2);
    exchange("p2", "21     201secret1");
    EXPECT_EQ(entry(1).password.rfind("$argon2id$", 0), 0u);
    EXPECT_NE(entry(1).password, entry(2).password);  // salted
    EXPECT_EQ(entry(1).password.find("secret1"), std::string::npos);
    EXPECT_TRUE(passwordMatches(entry(1).password, "   secret1"));
    EXPECT_TRUE(passwordMatches(entry(1).password, "secret1"));
    EXPECT_FALSE(passwordMatches(entry(1).password, "secret2"));
    EXPECT_TRUE(passwordMatches("", "          "));
    EXPECT_FALSE(passwordMatches("", "x"));
    for (const std::string& line : log.lines) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

// Abandoned logins leave blank entries; a later login takes the first one that nothing refers
// to instead of growing the registry, and a computer's identity is kept to 128 bytes.
TEST_F(LoginTest, AVacantBlankEntryIsTakenAgain) {
    newPlayer("p1", "ab", 1);
    for (int k = 0; k < 3; ++k) {
        connectAndLogin("gone", "01", "huge-" + std::string(60000, 'x'));
        EXPECT_EQ(entry(2).diskId.size(), 128u);
        server.onClientDisconnected("gone");
    }
    EXPECT_EQ(state().playerRegistry.count(), 2);
    // a blank entry that still owns a general (its player quit with one left) is passed over
    general(5).setOwner(2);
    EXPECT_EQ(connectAndLogin("c3"), 3);
    general(5).setOwner(0);
    EXPECT_EQ(connectAndLogin("c4"), 2);
    EXPECT_EQ(entry(2).diskId, "disk-c4");
    EXPECT_EQ(entry(2).gold, 500);
    // an offline player's entry is his, never taken
    server.onClientDisconnected("p1");
    EXPECT_EQ(connectAndLogin("c5"), 4);
    EXPECT_EQ(entry(1).nickname, "ab");
}

// A relay to a number that now belongs to a newcomer does not reach him.
TEST_F(LoginTest, ANumberTakenAgainIsNobodysOpponent) {
    newPlayer("p1", "ab", 1);
    newPlayer("p2", "cd", 2);
    startBattle("p1", "p2", "ab", "cd");
    net.take();
    general(2).setOwner(0);            // cd lost his last general
    exchange("p2", "24     2     1");  // and quits: his entry goes blank
    server.onClientDisconnected("p2");
    net.take();
    EXPECT_EQ(connectAndLogin("c3"), 2);
    EXPECT_EQ(exchange("p1", "19     1     207x"), std::vector<Sent>{});
}

}  // namespace
}  // namespace sanguo::testing
