#include <gtest/gtest.h>

#include <map>
#include <set>

#include "data/skill_tables.h"

using namespace sanguo;

namespace {

// Who counters a series: the five elements in a ring, the three troop kinds in a triangle.
int counterOf(int series) {
    static const std::map<int, int> counters{{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1},
                                             {6, 8}, {7, 6}, {8, 7}};
    auto it = counters.find(series);
    return it == counters.end() ? 0 : it->second;
}

struct Expected {
    std::vector<GameObject> (*build)();
    int number;
    const char* name;
    int category, series, counterSeries, travelSteps;
    const char* moveSoundName;
    const char* heySoundName;
    int damage, stratagemDamage, maxRecovery, availability;
    int forceBonus, stratagemBonus, moraleBonus, paralysis, confusion, area, goldSnatch, successRate;
    int requiredStamina, requiredKnowledge, requiredForce, requiredSpeed, requiredPrestige;
};

}  // namespace

TEST(SkillTables, SizesNumbersKindsAndSoundSlots) {
    auto skills = buildSkillTable();
    auto specials = buildSpecialSkillTable();
    ASSERT_EQ(skills.size(), 36u);
    ASSERT_EQ(specials.size(), 66u);
    for (int n = 1; n <= 36; ++n) {
        const GameObject& s = skills[n - 1];
        EXPECT_EQ(s.number(), n);
        EXPECT_EQ(s.tableKind(), 1);
        EXPECT_EQ(s.moveSound(), 2 * n - 1);
        EXPECT_EQ(s.heySound(), 2 * n);
    }
    for (int n = 1; n <= 66; ++n) {
        const GameObject& s = specials[n - 1];
        EXPECT_EQ(s.number(), n);
        EXPECT_EQ(s.tableKind(), 2);
        EXPECT_EQ(s.moveSound(), 72 + 2 * n - 1);
        EXPECT_EQ(s.heySound(), 72 + 2 * n);
    }
    EXPECT_EQ(specials[65].heySound(), 204);
}

// Whole rows, written out from the game's tables by hand.
TEST(SkillTables, RowsCarryEveryColumn) {
    const Expected cases[] = {
        {buildSkillTable, 1, "蜻蜓点水", 1, 9, 0, 21, "move0", "swing1", 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {buildSkillTable, 21, "大愈合", 2, 14, 0, 0, "cast1", "heal2", 0, 0, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 90, 0, 0, 90},
        {buildSkillTable, 25, "趁火打劫", 2, 1, 2, 25, "cast14", "blame4", 0, 18, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 85, 0, 75, 0},
        {buildSkillTable, 26, "离间之计", 2, 12, 0, 24, "cast3", "impact3", 0, 20, 0, 0, -6, -6, -6, 0, 0, 0, 0, 0, 0, 96, 0, 0, 70},
        {buildSkillTable, 36, "奇骑偷袭", 3, 8, 7, 25, "crowd2", "spear4", 42, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 95, 80, 0},
        {buildSpecialSkillTable, 1, "水军进攻", 3, 2, 0, 23, "crowd3", "spear1", 32, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 60, 0, 0},
        {buildSpecialSkillTable, 2, "琴声切切", 2, 12, 0, 25, "qin", "inpact2", 0, 15, 0, 40, 0, 0, 0, 3, 0, 0, 0, 0, 0, 60, 0, 0, 0},
        {buildSpecialSkillTable, 36, "抬棺一战", 1, 11, 0, 25, "move0", "swing17", 48, 0, 0, 35, -8, 0, 0, 0, 0, 0, 0, 0, 70, 0, 70, 70, 0},
        {buildSpecialSkillTable, 53, "太平道法", 2, 2, 0, 24, "cast8", "impact9", 0, 23, 0, 35, 6, 6, 0, 2, 2, 0, 0, 50, 0, 0, 0, 0, 0},
        {buildSpecialSkillTable, 66, "反奸之计", 2, 12, 0, 24, "cast12", "impact3", 0, 24, 0, 32, 0, -7, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.name);
        const GameObject s = e.build()[e.number - 1];
        EXPECT_EQ(s.name(), e.name);
        EXPECT_EQ(s.category(), e.category);
        EXPECT_EQ(s.series(), e.series);
        EXPECT_EQ(s.counterSeries(), e.counterSeries);
        EXPECT_EQ(s.travelSteps(), e.travelSteps);
        EXPECT_EQ(s.moveSoundName(), e.moveSoundName);
        EXPECT_EQ(s.heySoundName(), e.heySoundName);
        EXPECT_EQ(s.damage(), e.damage);
        EXPECT_EQ(s.stratagemDamage(), e.stratagemDamage);
        EXPECT_EQ(s.maxRecovery(), e.maxRecovery);
        EXPECT_EQ(s.availability(), e.availability);
        EXPECT_EQ(s.forceBonus(), e.forceBonus);
        EXPECT_EQ(s.stratagemBonus(), e.stratagemBonus);
        EXPECT_EQ(s.moraleBonus(), e.moraleBonus);
        EXPECT_EQ(s.paralysis(), e.paralysis);
        EXPECT_EQ(s.confusion(), e.confusion);
        EXPECT_EQ(s.area(), e.area);
        EXPECT_EQ(s.goldSnatch(), e.goldSnatch);
        EXPECT_EQ(s.successRate(), e.successRate);
        EXPECT_EQ(s.requiredStamina(), e.requiredStamina);
        EXPECT_EQ(s.requiredKnowledge(), e.requiredKnowledge);
        EXPECT_EQ(s.requiredForce(), e.requiredForce);
        EXPECT_EQ(s.requiredSpeed(), e.requiredSpeed);
        EXPECT_EQ(s.requiredPrestige(), e.requiredPrestige);
        // Nothing a skill row does not set is filled.
        EXPECT_EQ(s.faction(), 0);
        EXPECT_EQ(s.loyalty(), 0);
        EXPECT_EQ(s.specialSkillCount(), 0);
    }
}

TEST(SkillTables, DescriptionsAreKeptByteForByte) {
    auto skills = buildSkillTable();
    auto specials = buildSpecialSkillTable();
    EXPECT_EQ(skills[33].description(),
              "特殊的步兵突袭，能够给以主将一定打击 并压制其攻击力，只有智勇双全的将领才能使出。");
    EXPECT_EQ(specials[46].description(),
              "夏侯惇在一目中箭后使出的愤怒一击，能吓得敌将陷入麻敝并降低武力。。体力很充沛时才能使出");
    EXPECT_EQ(specials[25].description(),
              "阿Q式的心理的辅助特技，有一定机率可以恢复一些体力，提升一些武力和计策威力。");
    for (const auto& table : {skills, specials})
        for (const GameObject& s : table) EXPECT_FALSE(s.description().empty()) << s.name();
}

// The columns keep the rules the game states about them.
TEST(SkillTables, ColumnsKeepTheirRules) {
    auto skills = buildSkillTable();
    auto specials = buildSpecialSkillTable();
    std::set<std::string> names;
    int withSuccessRate = 0;
    for (const auto* table : {&skills, &specials}) {
        const bool special = table == &specials;
        for (const GameObject& s : *table) {
            SCOPED_TRACE(s.name());
            EXPECT_TRUE(names.insert(s.name()).second);
            EXPECT_GE(s.category(), 1);
            EXPECT_LE(s.category(), 3);
            EXPECT_GE(s.series(), 1);
            EXPECT_LE(s.series(), 14);
            if (s.counterSeries() != 0) {
                EXPECT_EQ(s.counterSeries(), counterOf(s.series()));
            }
            // Healing travels nowhere.
            if (s.maxRecovery() > 0) {
                EXPECT_EQ(s.travelSteps(), 0);
            }
            if (special) {
                EXPECT_GE(s.availability(), 27);
                EXPECT_LE(s.availability(), 50);
                if (s.successRate() != 0) {
                    ++withSuccessRate;
                    EXPECT_TRUE(s.successRate() == 50 || s.successRate() == 60);
                }
            } else {
                EXPECT_EQ(s.availability(), 0);
                EXPECT_EQ(s.successRate(), 0);
            }
        }
    }
    EXPECT_EQ(withSuccessRate, 7);
    // The ordinary skills' counters are exactly the ring and the triangle.
    for (int n : {10, 12, 14, 16, 18, 28, 30, 32})
        EXPECT_EQ(skills[n - 1].counterSeries(), counterOf(skills[n - 1].series()));
}

TEST(SkillTables, SeriesAndCategoryNames) {
    const auto& series = seriesNames();
    EXPECT_EQ(series[0], "");
    EXPECT_EQ(series[1], "火系");
    EXPECT_EQ(series[9], "轻击");
    EXPECT_EQ(series[11], "博命击");
    EXPECT_EQ(series[14], "辅助系");
    EXPECT_EQ(categoryName(1), "单挑类");
    EXPECT_EQ(categoryName(2), "计策类");
    EXPECT_EQ(categoryName(3), "用兵类");
    EXPECT_EQ(categoryName(4), "特殊类");
    EXPECT_EQ(categoryName(0), "");
    EXPECT_EQ(categoryName(5), "");
}

TEST(SpecialSkillOwners, EveryDeclaredOwnerIsListed) {
    std::map<int, std::vector<int>> skillsOf;  // roster number -> skills, in skill order
    std::map<int, std::string_view> nameOf;
    std::size_t most = 0;
    for (int n = 1; n <= 66; ++n) {
        auto owners = specialSkillOwners(n);
        EXPECT_FALSE(owners.empty()) << n;
        most = std::max(most, owners.size());
        int previous = 0;
        for (const SpecialSkillOwner& o : owners) {
            EXPECT_GT(o.rosterNumber, previous) << n;
            EXPECT_LE(o.rosterNumber, 401);
            previous = o.rosterNumber;
            skillsOf[o.rosterNumber].push_back(n);
            auto [it, fresh] = nameOf.emplace(o.rosterNumber, o.name);
            if (!fresh) {
                EXPECT_EQ(it->second, o.name) << o.rosterNumber;
            }
        }
    }
    EXPECT_EQ(specialSkillOwners(1).size(), 7u);
    EXPECT_EQ(most, 7u);
    EXPECT_TRUE(specialSkillOwners(0).empty());
    EXPECT_TRUE(specialSkillOwners(67).empty());

    // 76 generals own special skills: 67 one, 5 two, 2 three, 1 four, 1 five.
    std::map<std::size_t, int> byCount;
    for (const auto& [general, list] : skillsOf) ++byCount[list.size()];
    EXPECT_EQ(skillsOf.size(), 76u);
    EXPECT_EQ(byCount, (std::map<std::size_t, int>{{1, 67}, {2, 5}, {3, 2}, {4, 1}, {5, 1}}));
    EXPECT_EQ(nameOf[380], "周瑜");
    EXPECT_EQ(skillsOf[380], (std::vector<int>{1, 16, 66}));
    EXPECT_EQ(nameOf[391], "诸葛亮");
    EXPECT_EQ(skillsOf[391], (std::vector<int>{24, 62, 63, 64, 65}));
    EXPECT_EQ(skillsOf[101], (std::vector<int>{13, 14, 15, 31}));
}
