// Guessing a returning player's password is slowed per nickname and address, never for the
// owner coming from another address.
#include "server/queued_password_hasher.h"
#include "server_fixture.h"

namespace sanguo::testing {
namespace {

TEST(PasswordGuesses, DelayDoublesAfterTheFreeFailures) {
    PasswordGuesses g;
    // (failures so far, seconds after the last one, may try?)
    struct Case {
        int failures;
        long long after;
        bool mayTry;
    };
    const Case cases[] = {{4, 0, true}, {5, 0, false}, {5, 1, true}, {6, 1, false}, {6, 2, true},
                          {8, 7, false}, {8, 8, true}, {30, 63, false}, {30, 64, true}};
    for (const Case& c : cases) {
        PasswordGuesses fresh;
        for (int k = 0; k < c.failures; ++k) fresh.failed("ab", "10.0.0.9", 100);
        EXPECT_EQ(fresh.mayTry("ab", "10.0.0.9", 100 + c.after), c.mayTry) << c.failures << " failures, " << c.after << " s";
        EXPECT_TRUE(fresh.mayTry("ab", "10.0.0.8", 100)) << "another address";
        if (c.failures < PasswordGuesses::kFreePerAddress) {
            EXPECT_TRUE(fresh.mayTry("cd", "10.0.0.9", 100));
        }
    }
    // one address trying many nicknames is slowed too
    for (int k = 0; k < PasswordGuesses::kFreePerAddress; ++k) g.failed("n" + std::to_string(k), "10.0.0.9", 5);
    EXPECT_FALSE(g.mayTry("fresh", "10.0.0.9", 5));
    EXPECT_TRUE(g.mayTry("fresh", "10.0.0.9", 6));
    g.forgetOld(4 + PasswordGuesses::kForgetAfter);
    EXPECT_FALSE(g.mayTry("fresh", "10.0.0.9", 5));
    g.forgetOld(5 + PasswordGuesses::kForgetAfter);
    EXPECT_TRUE(g.mayTry("fresh", "10.0.0.9", 5));
    EXPECT_EQ(PasswordGuesses::addressOf("10.0.0.9:5000"), "10.0.0.9");
    EXPECT_EQ(PasswordGuesses::addressOf("[::1]:5000"), "[::1]");
}

class GuessingTest : public ServerTest {
protected:
    void SetUp() override {
        newPlayer("owner", "ab", 1);
        exchange("owner", "21     101abcd");
        server.onClientDisconnected("owner");
        server.setPasswordHasher(hasher);
    }
    // A continued login with this password from this connection; the reply.
    std::string guess(const std::string& connection, std::string_view password) {
        const int e = connectAndLogin(connection, "02");
        server.onMessage(connection, gbk(fromGbkLossy(buildMessage(MessageId::ContinuedLogin, {"ab", password, e}))));
        hasher.finishAll();
        auto replies = net.take();
        server.onClientDisconnected(connection);
        return replies.empty() ? std::string() : fromGbkLossy(replies.back().message);
    }
    QueuedPasswordHasher hasher;
};

TEST_F(GuessingTest, TheAttackerIsSlowedTheOwnerIsNot) {
    for (int k = 0; k < PasswordGuesses::kFreePerNickname; ++k)
        EXPECT_EQ(guess("6.6.6.6:" + std::to_string(k), "x" + std::to_string(k)), "11密码错误，请重新尝试连接！");
    // the right password from the attacker's address now is not even checked
    EXPECT_EQ(guess("6.6.6.6:100", "abcd"), "11密码错误，请重新尝试连接！");
    EXPECT_EQ(log.lines[log.lines.size() - 2], "login refused: 6.6.6.6:100 (continued game: too many wrong passwords for ab from this address, not checked)");
    // the owner from his own address gets in at once
    EXPECT_EQ(guess("7.7.7.7:1", "abcd").substr(0, 4), "1706");
    server.onClientDisconnected("7.7.7.7:1");
    // a second later the attacker may try once more
    server.timerTick();
    EXPECT_EQ(guess("6.6.6.6:101", "abcd").substr(0, 4), "1706");
}

}  // namespace
}  // namespace sanguo::testing
