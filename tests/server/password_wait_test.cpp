// A password is hashed or checked away from the event thread: the server goes on serving the
// others, and the connection that waits for its answer has its later messages held in order.
#include "server/queued_password_hasher.h"
#include "server_fixture.h"

namespace sanguo::testing {
namespace {

class PasswordWaitTest : public ServerTest {
protected:
    void SetUp() override {
        newPlayer("p1", "ab", 1);
        newPlayer("p2", "cd", 2);
        server.setPasswordHasher(hasher);
    }
    QueuedPasswordHasher hasher;
};

TEST_F(PasswordWaitTest, LaterMessagesWaitForTheAnswerAndKeepTheirOrder) {
    EXPECT_EQ(exchange("p1", "21     101abcd"), std::vector<Sent>{});
    EXPECT_EQ(exchange("p1", "14list"), std::vector<Sent>{});
    // nobody else waits
    EXPECT_EQ(exchange("p2", "14list"), (std::vector<Sent>{{"p2", "13ab\t1\tcd\t2\t"}}));
    EXPECT_EQ(hasher.finishAll(), 1);
    EXPECT_EQ(net.take(), (std::vector<Sent>{{"p1", gbk("11密码设置成功！")}, {"p1", "13ab\t1\tcd\t2\t"}}));
    EXPECT_TRUE(passwordMatches(entry(1).password, "abcd"));
}

TEST_F(PasswordWaitTest, AContinuedLoginWaitsForItsCheckAndKeepsTheOrder) {
    exchange("p1", "21     101abcd");
    hasher.finishAll();
    server.onClientDisconnected("p1");
    net.take();
    const int e = connectAndLogin("back", "02");
    const std::string again = fromGbkLossy(buildMessage(MessageId::ContinuedLogin, {"ab", "abcd", e}));
    EXPECT_EQ(exchange("back", again), std::vector<Sent>{});
    EXPECT_EQ(exchange("back", "14list"), std::vector<Sent>{});
    EXPECT_EQ(hasher.finishAll(), 1);
    const auto replies = net.take();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].message.substr(0, 4), "1706");
    EXPECT_EQ(replies[1], (Sent{"back", "13cd\t2\tab\t" + std::to_string(e) + "\t"}));
}

TEST_F(PasswordWaitTest, ARecordTakenMeanwhileIsNotHandedOutTwice) {
    exchange("p1", "21     101abcd");
    hasher.finishAll();
    server.onClientDisconnected("p1");
    net.take();
    const int e = connectAndLogin("x", "02");
    const int f = connectAndLogin("y", "02");
    exchange("x", fromGbkLossy(buildMessage(MessageId::ContinuedLogin, {"ab", "abcd", e})));
    exchange("y", fromGbkLossy(buildMessage(MessageId::ContinuedLogin, {"ab", "abcd", f})));
    EXPECT_EQ(net.take(), std::vector<Sent>{});
    hasher.finishAll();
    const auto replies = net.take();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].connection, "x");
    EXPECT_EQ(replies[0].message.substr(0, 4), "1706");
    EXPECT_EQ(replies[1], (Sent{"y", gbk("11没有找到这个昵称，或者此昵称已经被人占用！请重新尝试连接。")}));
    EXPECT_EQ(net.takeClosed(), std::vector<std::string>{"y"});
    EXPECT_EQ(entry(e).nickname, "ab");
    EXPECT_EQ(entry(f).nickname, "");
}

TEST_F(PasswordWaitTest, AFloodWhileWaitingCutsThatConnectionButThePasswordIsKept) {
    exchange("p1", "21     101abcd");
    for (std::size_t k = 0; k < BattlefieldServer::kMaxHeldMessages; ++k) server.onMessage("p1", "14list");
    EXPECT_TRUE(net.takeClosed().empty());
    server.onMessage("p1", "14list");
    EXPECT_EQ(net.takeClosed(), std::vector<std::string>{"p1"});
    server.onClientDisconnected("p1");
    hasher.finishAll();
    EXPECT_EQ(net.take(), std::vector<Sent>{});
    EXPECT_TRUE(passwordMatches(entry(1).password, "abcd"));
}

}  // namespace
}  // namespace sanguo::testing
