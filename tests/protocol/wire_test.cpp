/*
 * Feeds scripted reads to both ends of the connection's stream parsing and compares what comes
 * out. Each table row gives the reads in arrival order, plus the wire kind, the messages and the
 * success flag expected after the last of them. A fresh reader is used per row, so no decision
 * about framing carries over from one row to the next.
 */
#include "protocol/wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sanguo {
namespace {

using namespace std::string_literals;

// What the server makes of a player's reads.
struct ServerSees {
    Wire wire;
    std::vector<std::string> messages;
    // False once any feed has failed; a later good read does not restore it.
    bool ok;
};

ServerSees serverReads(const std::vector<std::string>& reads) {
    PlayerStreamReader reader;
    ServerSees seen{Wire::Undecided, {}, true};
    for (const auto& read : reads) {
        // feed() stands left of && so that it still runs after a failure; the other way round,
        // later reads would be skipped and the rows that send more after an oversized message
        // would prove nothing.
        seen.ok = reader.feed(read) && seen.ok;
        while (auto m = reader.nextView()) seen.messages.emplace_back(*m);
    }
    seen.wire = reader.wire();
    return seen;
}

// The first byte of the first answer tells the wire for good; on the unframed
// wire each read is one message whatever it holds, up to the frame limit.
TEST(PlayerStreamReader, TheFirstByteChoosesTheWireForTheConnectionsLife) {
    const std::string login = "0101  三国Zorv    (V1.32disk";
    const std::string big(kMaxFrameBytes, '9');
    struct Case {
        const char* what;
        std::vector<std::string> reads;
        ServerSees expected;
    };
    // In the row cut after three bytes, the second read completes the login and brings a whole
    // frame besides, so one feed can yield two messages. The s suffix on "\0\x01\0\x01" keeps all
    // four bytes; as a plain literal it would end at its first zero and arrive empty.
    const std::vector<Case> cases = {
        {"framed, split and joined",
         {frameMessage(login).substr(0, 3), frameMessage(login).substr(3) + frameMessage("14list")},
         {Wire::Framed, {login, "14list"}, true}},
        {"unframed, one read each", {login, "14list", "1412-3"}, {Wire::Unframed, {login, "14list", "1412-3"}, true}},
        {"unframed reads are never frames", {"14list", frameMessage("15x")}, {Wire::Unframed, {"14list", frameMessage("15x")}, true}},
        {"unframed joined sends stay one message", {"14list1412-3"}, {Wire::Unframed, {"14list1412-3"}, true}},
        {"unframed at the limit", {"15x", big}, {Wire::Unframed, {"15x", big}, true}},
        {"unframed above the limit", {"15x", big + "9", "14list"}, {Wire::Unframed, {"15x"}, false}},
        {"framed above the limit", {"\0\x01\0\x01"s, frameMessage("14list")}, {Wire::Framed, {}, false}},
        {"garbage is an unknown unframed message", {"\xff\xff\xff\xffGET /"}, {Wire::Unframed, {"\xff\xff\xff\xffGET /"}, true}},
    };
    for (const Case& c : cases) {
        const ServerSees seen = serverReads(c.reads);
        EXPECT_EQ(seen.wire, c.expected.wire) << c.what;
        EXPECT_EQ(seen.messages, c.expected.messages) << c.what;
        EXPECT_EQ(seen.ok, c.expected.ok) << c.what;
    }
}

// What our player makes of the server's reads: the reads, then whether the
// wait for the offer ran out after them.
struct PlayerSees {
    Wire wire;
    std::vector<std::string> messages;
    // Defaults to true, so only the rows that expect a failure spell it out.
    bool ok = true;
};

PlayerSees playerReads(const std::vector<std::string>& reads, bool waitOver) {
    ServerStreamReader reader;
    PlayerSees seen{Wire::Undecided, {}, true};
    for (const auto& read : reads) {
        seen.ok = reader.feed(read) && seen.ok;
        while (auto m = reader.next()) seen.messages.push_back(*m);
    }
    // Comes after all reads, and the queue is drained once more, because a lone "01" is held back
    // until the wait ends: with waitOver false that row yields nothing and stays Undecided, with
    // true it yields "01" as Unframed.
    if (waitOver) reader.offerWaitOver();
    while (auto m = reader.next()) seen.messages.push_back(*m);
    seen.wire = reader.wire();
    return seen;
}

TEST(ServerStreamReader, AgreesOnFramesOnlyWhenTheGreetingBringsTheOffer) {
    const std::string offer(kFrameOffer);
    const std::string big(kMaxFrameBytes, '1');
    struct Case {
        const char* what;
        std::vector<std::string> reads;
        bool waitOver;
        PlayerSees expected;
    };
    // Agreeing on frames does not make the next bytes a frame. After the offer, "00bye" is still a
    // bare message, and "26" followed by two frames gives "26", "11a", "13": the bare part stops
    // at the first zero byte, not at the character '0'.
    const std::vector<Case> cases = {
        {"offer joined to the greeting", {"01" + offer, frameMessage("1704 1")}, false, {Wire::Framed, {"01", "1704 1"}}},
        {"offer in a read of its own", {"01", offer + frameMessage("1704 1").substr(0, 5), frameMessage("1704 1").substr(5)},
         false, {Wire::Framed, {"01", "1704 1"}}},
        {"a bare greeting waits for the offer", {"01"}, false, {Wire::Undecided, {}}},
        {"no offer within the wait", {"01"}, true, {Wire::Unframed, {"01"}}},
        {"a late offer is an unknown message", {"01", "1704 1"}, true, {Wire::Unframed, {"01", "1704 1"}}},
        {"the unframed server's next message ends the wait", {"01", "1704 1", offer}, false,
         {Wire::Unframed, {"01", "1704 1", offer}}},
        {"a first message that is no greeting", {"00refused"}, false, {Wire::Unframed, {"00refused"}}},
        {"an unknown offer is the unframed greeting", {"01FR2"}, false, {Wire::Unframed, {"01FR2"}}},
        {"bare bytes before the first 0x00, then frames",
         {"01" + offer, "00bye", "26" + frameMessage("11a") + frameMessage("13")}, false,
         {Wire::Framed, {"01", "00bye", "26", "11a", "13"}}},
        {"unframed at the limit and above it", {"01", "11", big, big + "1", "13"}, false,
         {Wire::Unframed, {"01", "11", big}, false}},
        {"a frame above the limit", {"01" + offer + "\0\x01\0\x01"s, frameMessage("13")}, false,
         {Wire::Framed, {"01"}, false}},
    };
    for (const Case& c : cases) {
        const PlayerSees seen = playerReads(c.reads, c.waitOver);
        EXPECT_EQ(seen.wire, c.expected.wire) << c.what;
        EXPECT_EQ(seen.messages, c.expected.messages) << c.what;
        EXPECT_EQ(seen.ok, c.expected.ok) << c.what;
    }
}

}  // namespace
}  // namespace sanguo
