// One regression test for each rule of trust: a message that breaks it is ignored whole.
#include "server_fixture.h"

namespace sanguo::testing {
namespace {

// "ab" (1, general 1) fights "cd" (2, general 2); "ef" (3, general 3) looks on.
class TrustTest : public ServerTest {
protected:
    // Logging in order gives the players the numbers 1, 2 and 3, and the scripted draws give each
    // the general of the same number. The cases below write these numbers straight into their
    // messages, so the order must stay.
    void SetUp() override {
        newPlayer("p1", "ab", 1);
        newPlayer("p2", "cd", 2);
        newPlayer("p3", "ef", 3);
        startBattle("p1", "p2", "ab", "cd");
        net.take();
    }
    // Flattens the registry and the roster into one string, so that a single comparison shows
    // whether a message changed anything in them. Only the fields listed here are compared: a new
    // rule that protects another field, such as loyalty, needs that field added. An extra registry
    // entry shows too, as it makes the string longer.
    std::string fingerprint() {
        std::string s;
        for (int n = 1; n <= state().playerRegistry.count(); ++n) {
            const RegistryEntry& e = entry(n);
            s += e.nickname + "|" + e.connection + "|" + e.password + "|" + std::to_string(e.mode) + "|" +
                 std::to_string(e.opponentNumber) + "|" + std::to_string(e.enemyGeneralNumber) + "|" +
                 std::to_string(e.gold) + "|" + std::to_string(e.score) + ";";
        }
        for (const GameObject& g : state().generalRoster)
            s += std::to_string(g.owner()) + "/" + std::to_string(g.stamina()) + "/" + std::to_string(g.troops()) + ";";
        return s;
    }
};

// Every case runs against the same battle, without a new set-up between them. That works because
// an ignored message leaves the state as it was.
TEST_F(TrustTest, MessagesThatBreakARuleAreIgnored) {
    struct Case {
        const char* rule;
        std::string connection;
        std::string message;
    };
    // The messages written out by hand start with a two-digit id, then the player number padded to
    // six places, then a two-digit sub-id and its data. "21     3047" is thus id 21, player 3,
    // sub-id 04 and mode 7, and "21     103  2" speaks for player 1 about general 2. In an
    // engagement result a positive number gives a general away and a negative one kills him, so -2
    // stands for general 2, who belongs to the other player.
    const Case cases[] = {
        {"relay with another player's number as sender", "p3", relay(MessageId::Dispatch, 1, 2, {3})},
        {"relay to a player who is not the opponent", "p1", relay(MessageId::SkillChoice, 1, 3, {1, 2, 3})},
        {"relay to a number outside the registry", "p1", relay(MessageId::Taunt, 1, 99, {1, 2})},
        {"relay from a connection without an entry", "stranger", relay(MessageId::Dispatch, 1, 2, {1})},
        {"answer to a record request nobody made", "p3", relay(MessageId::RecordText, 3, 1, {"假战绩"})},
        {"card request to a player not in battle with the sender", "p3", relay(MessageId::CardRequest, 3, 1)},
        {"dispatch of a general outside the roster", "p1", relay(MessageId::Dispatch, 1, 2, {11})},
        {"engagement result giving away another's general", "p1", relay(MessageId::EngagementResult, 1, 2, {3})},
        {"engagement result killing another's general", "p1", relay(MessageId::EngagementResult, 1, 2, {-2})},
        {"engagement result outside the roster", "p1", relay(MessageId::EngagementResult, 1, 2, {-400})},
        {"engagement report on another's general", "p1", "21     102  3 10 1000   99999       0"},
        {"engagement report with another's number", "p3", "21     202  2 10 1000   99999       0"},
        {"camp update on another's general", "p1", "21     103  2 10 1000   99999"},
        {"camp update outside the roster", "p1", "21     103 11 10 1000   99999"},
        {"password for another player", "p3", "21     101hijack"},
        {"mode outside 0..3", "p3", "21     3047"},
        {"mode for another player", "p3", "21     1040"},
        {"refusal in another's name", "p3", "1411     2ab"},
        {"quit in another's name", "p3", "24     1     2"},
        {"time-out in another's name", "p3", "25     1     2"},
        {"recruit by a general outside the roster", "p3", "20 99       0 5"},
        {"second login on one connection", "p3", loginText("01", "other-disk")},
        {"registered player renaming himself", "p3", "15newname"},
        {"continued login into another's number", "p3", fromGbkLossy(buildMessage(MessageId::ContinuedLogin, {"ab", "", 1}))},
        {"continued login by a registered player", "p3", fromGbkLossy(buildMessage(MessageId::ContinuedLogin, {"ab", "", 3}))},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, so a message that does change something is reported under its
        // own rule and not again under all the later ones.
        std::string before = fingerprint();
        size_t newsBefore = news().size();
        // The exchange collects what was sent to any connection, so this fails on an answer to the
        // sender as well as on a message passed to somebody else.
        EXPECT_EQ(exchange(c.connection, c.message), std::vector<Sent>{}) << c.rule;
        EXPECT_TRUE(net.takeClosed().empty()) << c.rule;
        EXPECT_EQ(fingerprint(), before) << c.rule;
        EXPECT_EQ(news().size(), newsBefore) << c.rule;
        EXPECT_EQ(server.checkInvariants(), "") << c.rule;
    }
}

TEST_F(TrustTest, OtherPlayersNamedInQuitAndTimeoutAreLeftAlone) {
    // p3 is nobody's opponent: naming p1 in "24" and "25" must not free, tell or drop p1
    EXPECT_EQ(exchange("p3", "25     3     1"), std::vector<Sent>{});
    // A time-out report drops nobody here, while the quit below closes the connection of its
    // sender.
    EXPECT_TRUE(net.takeClosed().empty());
    EXPECT_EQ(exchange("p3", "24     3     1"), std::vector<Sent>{});
    EXPECT_EQ(net.takeClosed(), std::vector<std::string>{"p3"});  // the sender still leaves
    // Mode 1 is what the battle from the set-up gave p1.
    EXPECT_EQ(entry(1).mode, 1);
}

TEST_F(TrustTest, RecordRequestGoesToAnyoneAndOnlyItsAnswerComesBack) {
    // The forwarded text keeps the sender and drops the receiver: id 19, player 3, sub-id 01. The
    // reply then names the asker as the padded "     3".
    EXPECT_EQ(exchange("p3", relay(MessageId::RecordRequest, 3, 1)), (std::vector<Sent>{{"p1", "19     301"}}));
    // This answer uses up the request, which is why the next one, alike but for its text, goes
    // nowhere. The expected text is converted to GBK because the fake connections record the bytes
    // as sent.
    EXPECT_EQ(exchange("p1", fromGbkLossy(buildRecordReply(1, "     3", "战绩"))),
              (std::vector<Sent>{{"p3", gbk("19     104战绩")}}));
    // one answer per request
    EXPECT_EQ(exchange("p1", fromGbkLossy(buildRecordReply(1, "     3", "再来"))), std::vector<Sent>{});
    // the opponent in battle may always get an answer (to his card request)
    EXPECT_EQ(exchange("p2", relay(MessageId::CardRequest, 2, 1)), (std::vector<Sent>{{"p1", "19     210"}}));
    EXPECT_EQ(exchange("p1", fromGbkLossy(buildRecordReply(1, "     2", "敌人：刘备"))),
              (std::vector<Sent>{{"p2", gbk("19     104敌人：刘备")}}));
    // a record request to an offline player frees the asker, even from truce
    server.onClientDisconnected("p2");
    // Puts player 3 into mode 2, the truce, so that the 0 expected at the end can only come from
    // the failed request.
    exchange("p3", "21     3042");
    EXPECT_EQ(exchange("p3", relay(MessageId::RecordRequest, 3, 2)), (std::vector<Sent>{{"p3", "12off"}}));
    EXPECT_EQ(entry(3).mode, 0);
}

TEST_F(TrustTest, AcceptanceNeedsAChallenge) {
    exchange("p3", "21     3040");
    server.onClientDisconnected("p1");
    server.onClientDisconnected("p2");
    // The newcomer is number 4, as the entries of the two players who left still hold 1 and 2.
    newPlayer("p4", "gh", 4);
    // "gh" never challenged "ef": accepting would force him into a battle
    EXPECT_EQ(exchange("p3", "18gh"), (std::vector<Sent>{{"p3", gbk("00没有找到对方！")}}));
    EXPECT_EQ(entry(4).mode, 0);
    EXPECT_EQ(entry(3).opponentNumber, 0);
    // A challenge names the player challenged and an acceptance names the challenger. The same
    // "18gh" that was refused above now starts a battle and sends two messages.
    exchange("p4", "16ef");
    EXPECT_EQ(exchange("p3", "18gh").size(), 2u);
    // the same challenge cannot be accepted twice
    exchange("p3", relay(MessageId::Retreat, 3, 4, {100}));
    net.take();
    // The battle has ended by retreat, so only a challenge kept after its acceptance could let
    // this through.
    EXPECT_EQ(exchange("p3", "18gh"), (std::vector<Sent>{{"p3", gbk("00没有找到对方！")}}));
}

TEST_F(TrustTest, JunkNeverBreaksTheServer) {
    // Mixes empty and cut-off messages, numbers out of range and broken text. The last entry holds
    // the lowest 32-bit integer, whose negation doesn't fit an int, and "15\x81" ends on the first
    // half of a two-byte GBK character.
    const std::string junk[] = {"", "1", "19", "21", "2112", "22", "24", "25abc", "14", "1412x", "20", "0101",
                                std::string("19\0\0\0\0\0\0\0\0\0\0\0\0", 16), "19     1     2", "19     1     208",
                                "19     1     2081.5e9", "16\xFF\xFE\x80", "15\x81", "1412-2147483648"};
    for (const std::string& message : junk) {
        // Handed over as raw bytes, because some entries aren't valid UTF-8 and couldn't pass
        // through the conversion in exchange. The state isn't reset between entries, so later ones
        // also meet whatever earlier ones left behind, once from a player and once from a
        // connection without an entry.
        server.onMessage("p1", message);
        server.onMessage("stranger", message);
        EXPECT_EQ(server.checkInvariants(), "") << message;
    }
}

}  // namespace
}  // namespace sanguo::testing
