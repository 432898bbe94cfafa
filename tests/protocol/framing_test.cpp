#include "protocol/framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sanguo {
namespace {

using namespace std::string_literals;

std::vector<std::string> drain(FrameDecoder& decoder) {
    std::vector<std::string> out;
    while (auto m = decoder.next()) {
        out.push_back(*m);
    }
    return out;
}

TEST(FrameMessage, PrefixesTheBigEndianLength) {
    EXPECT_EQ(frameMessage("01"), "\0\0\0\x02"
                                  "01"s);
    EXPECT_EQ(frameMessage(""), "\0\0\0\0"s);
    const std::string big(0x010203, 'x');
    EXPECT_EQ(frameMessage(big).substr(0, 4), "\0\x01\x02\x03"s);
    EXPECT_EQ(frameMessage(big).size(), big.size() + 4);
}

// The same stream of messages, cut into pieces in different ways, always
// yields the same messages in the same order.
TEST(FrameDecoder, YieldsEveryMessageHoweverTheStreamIsCut) {
    const std::vector<std::string> messages = {
        "01", "", "1705     3\xd5\xc5\xb7\xc9", std::string(kMaxFrameBytes, 'a'), "11\r\n", "19     1     2" "08-57"};
    std::string stream;
    for (const auto& m : messages) stream += frameMessage(m);

    const std::vector<std::vector<std::size_t>> cuts = {
        {stream.size()},     // everything joined in one read
        {1},                 // byte at a time (chunk of 1 repeated)
        {3},                 // cuts inside every header
        {5},                 // cuts right after a header plus one byte
        {4, 2, 7, 65540},    // mixed sizes, repeated
    };
    for (const auto& pattern : cuts) {
        FrameDecoder decoder;
        std::vector<std::string> got;
        std::size_t pos = 0;
        for (std::size_t i = 0; pos < stream.size(); ++i) {
            const std::size_t n = std::min(pattern[i % pattern.size()], stream.size() - pos);
            ASSERT_TRUE(decoder.feed(std::string_view(stream).substr(pos, n)));
            pos += n;
            for (auto& m : drain(decoder)) got.push_back(std::move(m));
        }
        EXPECT_EQ(got, messages) << "chunk pattern starting " << pattern[0];
        EXPECT_FALSE(decoder.midFrame());
    }
}

TEST(FrameDecoder, HoldsAnIncompleteFrameUntilItsLastByte) {
    FrameDecoder decoder;
    const std::string frame = frameMessage("1412-3");
    ASSERT_TRUE(decoder.feed(frame.substr(0, frame.size() - 1)));
    EXPECT_TRUE(decoder.midFrame());
    EXPECT_FALSE(decoder.next());
    ASSERT_TRUE(decoder.feed(frame.substr(frame.size() - 1)));
    EXPECT_EQ(decoder.next(), "1412-3");
    EXPECT_FALSE(decoder.midFrame());
}

TEST(FrameDecoder, RefusesALengthAboveTheLimitAsSoonAsItsHeaderArrives) {
    struct Case {
        std::string header;
        bool violation;
    };
    const std::vector<Case> cases = {
        {"\0\x01\0\0"s, false},         // 65536: the largest allowed
        {"\0\x01\0\x01"s, true},        // 65537
        {"\xff\xff\xff\xff"s, true},    // 4 GiB
        {"\x80\0\0\0"s, true},          // a sign bit is not a negative length
    };
    for (const auto& c : cases) {
        FrameDecoder decoder;
        EXPECT_EQ(decoder.feed(c.header), !c.violation);
        EXPECT_EQ(decoder.violated(), c.violation);
    }
}

TEST(FrameDecoder, KeepsMessagesBeforeAViolationAndNothingAfter) {
    FrameDecoder decoder;
    const std::string stream = frameMessage("14list") + "\0\x02\0\0"s + std::string(10, 'z');
    EXPECT_FALSE(decoder.feed(stream.substr(0, 14)));  // the bad header arrives with the first message
    EXPECT_FALSE(decoder.feed(frameMessage("15abc")));  // later bytes are refused too
    EXPECT_EQ(drain(decoder), std::vector<std::string>{"14list"});
}

TEST(FrameDecoder, ZeroLengthFramesAreEmptyMessages) {
    FrameDecoder decoder;
    ASSERT_TRUE(decoder.feed("\0\0\0\0\0\0\0\0"s + frameMessage("01")));
    EXPECT_EQ(drain(decoder), (std::vector<std::string>{"", "", "01"}));
}

TEST(FrameDecoder, LongStreamsDoNotKeepConsumedBytes) {
    // Many small frames interleaved with reads: the decoder must keep working
    // after compacting its buffer (frames spanning the compaction point).
    FrameDecoder decoder;
    std::string expectedLast;
    int count = 0;
    std::string carry;
    for (int i = 0; i < 20000; ++i) {
        const std::string m = "19     1     207" + std::to_string(i);
        carry += frameMessage(m);
        if (i % 7 == 6) {
            ASSERT_TRUE(decoder.feed(carry.substr(0, carry.size() - 3)));
            carry = carry.substr(carry.size() - 3);
            for (auto& got : drain(decoder)) {
                EXPECT_EQ(got, "19     1     207" + std::to_string(count));
                ++count;
            }
        }
    }
    ASSERT_TRUE(decoder.feed(carry));
    count += static_cast<int>(drain(decoder).size());
    EXPECT_EQ(count, 20000);
}

}  // namespace
}  // namespace sanguo
