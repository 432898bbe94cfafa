#include <gtest/gtest.h>

#include <climits>

#include "data/game_object.h"

using sanguo::GameObject;

TEST(GameObject, NewObjectReadsZeroEverywhereIncludingEncodedProperties) {
    GameObject o;
    EXPECT_EQ(o.rank(), 0);
    EXPECT_EQ(o.stamina(), 0);
    EXPECT_EQ(o.troops(), 0);
    EXPECT_EQ(o.force(), 0);
    EXPECT_EQ(o.specialSkillCount(), 0);
    EXPECT_TRUE(o.name().empty());
}

TEST(GameObject, EncodedPropertiesReadBackEveryValueExactly) {
    for (int value : {0, 1, -1, -10000, 85, 10000, INT_MAX, INT_MIN, 123456789}) {
        GameObject o;
        o.setRank(value);
        o.setStamina(value);
        o.setTroops(value);
        EXPECT_EQ(o.rank(), value);
        EXPECT_EQ(o.stamina(), value);
        EXPECT_EQ(o.troops(), value);
    }
}

TEST(GameObject, SharedSlotsCarryBothNames) {
    GameObject o;
    o.setForce(77);
    EXPECT_EQ(o.damage(), 77);
    o.setTableKind(2);
    EXPECT_EQ(o.voice(), 2);
    o.setMaxTroops(90);
    EXPECT_EQ(o.requiredForce(), 90);
    o.setGrade(30);
    EXPECT_EQ(o.availability(), 30);
}

TEST(GameObject, SpecialSkillInsertion) {
    GameObject o;
    o.insertSpecialSkill(16, 0);
    o.insertSpecialSkill(66, 0);
    o.insertSpecialSkill(1, 0);
    EXPECT_EQ(o.specialSkills(), (std::vector<std::int32_t>{16, 66, 1}));

    o.insertSpecialSkill(9, o.specialSkillCount() + 2);  // beyond the end: nothing
    o.insertSpecialSkill(9, -1);
    EXPECT_EQ(o.specialSkills(), (std::vector<std::int32_t>{16, 66, 1}));

    o.insertSpecialSkill(5, 1);                          // in front
    o.insertSpecialSkill(7, o.specialSkillCount() + 1);  // just after the last
    o.insertSpecialSkill(3, 3);                          // in the middle
    EXPECT_EQ(o.specialSkills(), (std::vector<std::int32_t>{5, 16, 3, 66, 1, 7}));

    EXPECT_EQ(o.specialSkill(0), 5);  // an index below 1 means 1
    EXPECT_EQ(o.specialSkill(4), 66);
    o.setSpecialSkill(42, -3);
    EXPECT_EQ(o.specialSkill(1), 42);
}

TEST(GameObject, CopySharesNothingWithItsSource) {
    GameObject general;
    general.setName("周瑜");
    general.setStamina(80);
    general.insertSpecialSkill(16, 0);

    GameObject copy = general;
    copy.setStamina(3);
    copy.insertSpecialSkill(66, 0);
    copy.setSpecialSkill(1, 1);
    copy.setName("小乔");

    EXPECT_EQ(general.stamina(), 80);
    EXPECT_EQ(general.specialSkills(), (std::vector<std::int32_t>{16}));
    EXPECT_EQ(general.name(), "周瑜");
}
