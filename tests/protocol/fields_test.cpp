#include <gtest/gtest.h>

#include "protocol/fields.h"
#include "protocol/gbk.h"

using namespace sanguo;

TEST(Gbk, ChineseCountsTwoBytesAndRoundTrips) {
    EXPECT_EQ(gbkWidth("诸葛亮"), 6);
    EXPECT_EQ(gbkWidth("ab"), 2);
    EXPECT_EQ(gbkWidth("三国Zorv"), 8);
    auto gbk = toGbk("关羽：字长生。");
    ASSERT_TRUE(gbk);
    EXPECT_EQ(gbk->size(), 14u);
    EXPECT_EQ(fromGbk(*gbk), "关羽：字长生。");
}

TEST(Gbk, TextGbkCannotHoldIsRefusedWhole) {
    EXPECT_FALSE(toGbk("ab\xF0\x9F\x98\x80"));  // an emoji
    EXPECT_FALSE(gbkWidth("\xF0\x9F\x98\x80"));
    EXPECT_FALSE(fitsGbk("刘备\xF0\x9F\x98\x80"));
    EXPECT_FALSE(toGbk("\xC3"));                 // broken UTF-8
    EXPECT_FALSE(fromGbk(std::string("\xB9", 1)));  // half a GBK character
}

TEST(Fields, PaddingCountsGbkBytesAndNeverCuts) {
    EXPECT_EQ(fieldS10("曹操孙权刘"), "曹操孙权刘");  // five Chinese characters fill S10 exactly
    EXPECT_EQ(fieldS10("ab"), "        ab");
    EXPECT_EQ(fieldS10("关羽"), "      关羽");
    EXPECT_EQ(fieldS10("abcdefghijkl"), "abcdefghijkl");
    EXPECT_EQ(fieldN6(42), "    42");
    EXPECT_EQ(fieldN3(-5), " -5");
    EXPECT_EQ(fieldN3(12345), "12345");
    EXPECT_EQ(fieldN8(500), "     500");
    EXPECT_EQ(fieldI(-57), "-57");
}

TEST(Fields, LenientNumberReader) {
    struct Case { const char* text; int value; };
    for (auto c : {Case{" 12abc", 12}, Case{"", 0}, Case{"-5", -5}, Case{" 3.9", 3}, Case{"-3.9", -3},
                   Case{"abc", 0}, Case{"     7", 7}, Case{"+8", 8}, Case{"\t 9 10", 9}, Case{"-", 0},
                   Case{"99999999999", 2147483647}, Case{"-99999999999", -2147483647 - 1}}) {
        EXPECT_EQ(readNumber(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(Fields, NicknamesAreTheSameOnceRightAlignedInTenBytes) {
    EXPECT_TRUE(sameNickname(" ab", "ab"));
    EXPECT_TRUE(sameNickname("ab", "ab"));
    EXPECT_FALSE(sameNickname("ab ", "ab"));
    EXPECT_FALSE(sameNickname("ab", "abc"));
    EXPECT_TRUE(sameNickname("曹操", "  曹操"));
}
