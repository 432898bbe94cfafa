#include <gtest/gtest.h>

#include "data/player_record.h"

using sanguo::PlayerRecord;
using sanguo::PlayerRegistry;

TEST(PlayerRecord, BlankRecordHoldsOneEmptyRecordLine) {
    PlayerRecord r = PlayerRecord::blank();
    EXPECT_TRUE(r.nickname.empty());
    EXPECT_EQ(r.gold, 0);
    EXPECT_EQ(r.mode, 0);
    ASSERT_EQ(r.recordLines.size(), 1u);
    EXPECT_TRUE(r.recordLines[0].empty());
}

TEST(PlayerRecord, CopyKeepsItsOwnRecordLines) {
    PlayerRecord a = PlayerRecord::blank();
    a.nickname = "曹操";
    PlayerRecord b = a;
    a.recordLines.push_back("胜");
    a.nickname = "刘备";
    EXPECT_EQ(b.recordLines.size(), 1u);
    EXPECT_EQ(b.nickname, "曹操");
}

TEST(PlayerRegistry, EntryResetToBlankKeepsEveryNumber) {
    PlayerRegistry registry;
    for (const char* name : {"aa", "bb", "cc"}) {
        sanguo::RegistryEntry r = sanguo::RegistryEntry::blank();
        r.nickname = name;
        registry.append(r);
    }
    registry.replace(2, sanguo::RegistryEntry::blank());
    ASSERT_EQ(registry.count(), 3);
    EXPECT_EQ(registry.entry(1).nickname, "aa");
    EXPECT_TRUE(registry.entry(2).nickname.empty());
    EXPECT_EQ(registry.entry(3).nickname, "cc");
    EXPECT_FALSE(registry.contains(0));
    EXPECT_FALSE(registry.contains(4));
}
