#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/roster.h"
#include "data/skill_tables.h"
#include "protocol/gbk.h"

using sanguo::GameObject;

namespace {

const std::vector<GameObject>& roster() {
    static const std::vector<GameObject> table = sanguo::buildGeneralRoster();
    return table;
}

const GameObject& general(int number) { return roster().at(static_cast<std::size_t>(number - 1)); }

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST(GeneralRoster, HoldsFourHundredAndOneGeneralsNumberedByPosition) {
    ASSERT_EQ(roster().size(), 401u);
    for (std::size_t i = 0; i < roster().size(); ++i) EXPECT_EQ(roster()[i].number(), static_cast<int>(i) + 1);
    EXPECT_EQ(general(1).name(), "阿会喃");
    EXPECT_EQ(general(101).name(), "关羽");
    EXPECT_EQ(general(391).name(), "诸葛亮");
    EXPECT_EQ(general(401).name(), "张合");
}

TEST(GeneralRoster, NamesAndBiographiesAreUniqueAndEveryBiographyIsOneFinishedSentence) {
    std::set<std::string> names, biographies;
    for (const GameObject& g : roster()) {
        EXPECT_TRUE(names.insert(g.name()).second) << g.name();
        EXPECT_TRUE(biographies.insert(g.description()).second) << g.name();
        EXPECT_TRUE(endsWith(g.description(), "。")) << g.name();
        EXPECT_GE(g.description().size(), 30u) << g.name();  // at least ten Chinese characters
        // Two to four Chinese characters, three UTF-8 bytes each.
        EXPECT_TRUE(g.name().size() >= 6 && g.name().size() <= 12 && g.name().size() % 3 == 0) << g.name();
    }
}

TEST(GeneralRoster, NamesAndBiographiesCanTravelAsGbk) {
    // Names go into news lines and records on the wire; every text of the roster must survive GBK.
    for (const GameObject& g : roster()) {
        EXPECT_TRUE(sanguo::fitsGbk(g.name())) << g.name();
        EXPECT_TRUE(sanguo::fitsGbk(g.description())) << g.name();
    }
}

TEST(GeneralRoster, EveryFigureLiesWithinItsRange) {
    struct Range {
        const char* property;
        std::function<int(const GameObject&)> get;
        int low, high;
    };
    const std::vector<Range> ranges = {
        {"voice", &GameObject::voice, 1, 18},
        {"grade", &GameObject::grade, 1, 9},
        {"rank", &GameObject::rank, 1, 10},
        {"faction", &GameObject::faction, 1, 8},
        {"maxStamina", &GameObject::maxStamina, 40, 100},
        {"knowledge", &GameObject::knowledge, 24, 100},
        {"force", &GameObject::force, 25, 100},
        {"strategy", &GameObject::strategy, 25, 100},
        {"loyalty", &GameObject::loyalty, 22, 100},
        {"prestige", &GameObject::prestige, 10, 100},
        {"maxTroops", &GameObject::maxTroops, 30, 100},
        {"speed", &GameObject::speed, 45, 100},
        {"skillCount", &GameObject::skillCount, 5, 10},
        {"moveVariant", &GameObject::moveVariant, 0, 4},
    };
    for (const Range& r : ranges) {
        int lowest = 1000, highest = -1000;
        for (const GameObject& g : roster()) {
            const int v = r.get(g);
            EXPECT_TRUE(v >= r.low && v <= r.high) << g.name() << " " << r.property << " " << v;
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
        // The ranges are the table's own: both ends occur.
        EXPECT_EQ(lowest, r.low) << r.property;
        EXPECT_EQ(highest, r.high) << r.property;
    }
    for (const GameObject& g : roster()) EXPECT_EQ(g.maxTroops() % 5, 0) << g.name();
}

TEST(GeneralRoster, FactionsHoldTheirFixedNumbersOfGenerals) {
    const std::map<int, int> expected = {{1, 99}, {2, 69}, {3, 63}, {4, 100}, {5, 20}, {6, 6}, {7, 28}, {8, 16}};
    std::map<int, int> counted;
    for (const GameObject& g : roster()) ++counted[g.faction()];
    EXPECT_EQ(counted, expected);
}

TEST(GeneralRoster, FactionNamesAreIndexedFromOne) {
    const std::vector<std::string> names = {"魏国", "蜀国", "吴国", "群雄", "边塞", "西晋", "山野", "汉朝"};
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(sanguo::factionName(i), names[static_cast<std::size_t>(i - 1)]);
        EXPECT_EQ(sanguo::factionNames()[static_cast<std::size_t>(i)], names[static_cast<std::size_t>(i - 1)]);
    }
    EXPECT_EQ(sanguo::factionName(0), "");
    EXPECT_EQ(sanguo::factionName(9), "");
}

TEST(GeneralRoster, EachWomanHasHerOwnVoiceAndEveryoneElseSharesTheFirstTwelve) {
    const std::map<int, std::string> women = {{13, "大乔"}, {14, "蔡文姬"}, {15, "貂婵"},
                                              {16, "小乔"}, {17, "孙上香"}, {18, "祝融夫人"}};
    std::map<int, std::vector<std::string>> byVoice;
    for (const GameObject& g : roster()) byVoice[g.voice()].push_back(g.name());
    for (const auto& [voice, name] : women) EXPECT_EQ(byVoice[voice], std::vector<std::string>{name}) << voice;
    for (int voice = 1; voice <= 12; ++voice) EXPECT_GE(byVoice[voice].size(), 2u) << voice;
}

TEST(GeneralRoster, NemesesAreOtherGeneralsOnOneHundredAndSeventyThreeRows) {
    int rows = 0;
    for (const GameObject& g : roster()) {
        if (g.nemesis() == 0) continue;
        ++rows;
        EXPECT_NE(g.nemesis(), g.number()) << g.name();
        EXPECT_TRUE(g.nemesis() >= 14 && g.nemesis() <= 401) << g.name() << " " << g.nemesis();
    }
    EXPECT_EQ(rows, 173);
    EXPECT_EQ(general(101).nemesis(), 199);  // 马忠 took 关羽
    EXPECT_EQ(general(199).name(), "马忠");
    EXPECT_EQ(general(120).nemesis(), 14);   // 华佗 died in 曹操's prison
    EXPECT_EQ(general(14).nemesis(), 0);
}

TEST(GeneralRoster, OnlyTheNineNamedGeneralsWalkDifferently) {
    const std::map<std::string, int> variants = {{"关羽", 1}, {"吕布", 1}, {"沙摩柯", 2}, {"朵思大王", 3}, {"木鹿大王", 3},
                                                 {"蔡文姬", 4}, {"大乔", 4}, {"貂婵", 4}, {"小乔", 4}};
    std::map<std::string, int> found;
    for (const GameObject& g : roster()) {
        if (g.moveVariant() != 0) found[g.name()] = g.moveVariant();
    }
    EXPECT_EQ(found, variants);
}

TEST(GeneralRoster, SpecialSkillsAreExactlyThoseOfTheOwnersList) {
    std::map<int, std::vector<int>> holders;  // special skill -> roster numbers holding it
    std::map<int, int> generalsBySkillCount;
    for (const GameObject& g : roster()) {
        if (g.specialSkillCount() > 0) ++generalsBySkillCount[g.specialSkillCount()];
        std::set<int> distinct(g.specialSkills().begin(), g.specialSkills().end());
        EXPECT_EQ(distinct.size(), g.specialSkills().size()) << g.name();
        for (int s : g.specialSkills()) holders[s].push_back(g.number());
    }
    for (int s = 1; s <= sanguo::kSpecialSkillCount; ++s) {
        std::vector<int> owners;
        for (const sanguo::SpecialSkillOwner& o : sanguo::specialSkillOwners(s)) {
            owners.push_back(o.rosterNumber);
            EXPECT_EQ(general(o.rosterNumber).name(), o.name) << s;
        }
        EXPECT_EQ(holders[s], owners) << "special skill " << s;
    }
    EXPECT_EQ(holders.size(), static_cast<std::size_t>(sanguo::kSpecialSkillCount));
    EXPECT_EQ(generalsBySkillCount, (std::map<int, int>{{1, 67}, {2, 5}, {3, 2}, {4, 1}, {5, 1}}));
}

TEST(GeneralRoster, GeneralsWithSeveralSpecialSkillsHoldThemInTheirOwnOrder) {
    const std::map<int, std::vector<int>> orders = {
        {84, {12, 1}}, {101, {13, 14, 15, 31}}, {120, {17, 18, 19}}, {128, {22, 50}}, {135, {23, 24}},
        {238, {7, 41}}, {341, {52, 54}}, {380, {16, 66, 1}}, {391, {24, 62, 63, 64, 65}}};
    for (const auto& [number, skills] : orders) EXPECT_EQ(general(number).specialSkills(), skills) << number;
    EXPECT_EQ(general(380).name(), "周瑜");
    EXPECT_EQ(general(380).specialSkill(1), 16);
    EXPECT_EQ(general(380).specialSkill(2), 66);
    EXPECT_EQ(general(380).specialSkill(3), 1);
}

TEST(GeneralRoster, EveryGeneralsFiguresAllowAtLeastHisSkillCountOfOrdinarySkills) {
    const std::vector<GameObject> skills = sanguo::buildSkillTable();
    for (const GameObject& g : roster()) {
        EXPECT_LE(g.skillCount(), sanguo::allowedSkillCount(g, skills)) << g.name();
    }
}

TEST(GeneralRoster, EveryOwnerMeetsTheRequirementsOfHisSpecialSkills) {
    // The draw of special skills ignores requirements; the roster keeps them anyway so that
    // a skill card never names a need its owner does not meet.
    const std::vector<GameObject> specials = sanguo::buildSpecialSkillTable();
    for (const GameObject& g : roster()) {
        for (int s : g.specialSkills()) {
            EXPECT_TRUE(sanguo::skillAllowed(g, specials.at(static_cast<std::size_t>(s - 1)))) << g.name() << " " << s;
        }
    }
}

TEST(AllowedSkillCount, CountsTheSkillsWhoseEveryRequirementTheFiguresMeet) {
    const std::vector<GameObject> skills = sanguo::buildSkillTable();
    struct Case {
        int maxStamina, knowledge, force, speed, prestige, allowed;
    };
    const Case cases[] = {
        {40, 24, 25, 45, 10, 9},        // only the nine skills without a requirement
        {100, 100, 100, 100, 100, 36},  // everything
        {40, 60, 25, 45, 59, 10},       // 旋风 (knowledge 60) but not 小愈合 (also prestige 60)
        {40, 60, 25, 45, 60, 11},       // and 小愈合
        {80, 24, 25, 45, 10, 10},       // 泰山压顶 needs maxStamina 80
        {79, 24, 25, 45, 10, 9},
        {60, 24, 60, 70, 10, 10},       // 博命绝杀: stamina 60, force 60, speed 70
    };
    for (const Case& c : cases) {
        GameObject g;
        g.setMaxStamina(c.maxStamina);
        g.setStamina(1);  // the current stamina plays no part
        g.setKnowledge(c.knowledge);
        g.setForce(c.force);
        g.setSpeed(c.speed);
        g.setPrestige(c.prestige);
        EXPECT_EQ(sanguo::allowedSkillCount(g, skills), c.allowed)
            << c.maxStamina << " " << c.knowledge << " " << c.force << " " << c.speed << " " << c.prestige;
    }
}

TEST(GeneralRoster, TellingRowsCarryTheirExactValues) {
    struct Row {
        int number;
        const char* name;
        int voice, grade, rank, faction, maxStamina, knowledge, force, strategy, speed, loyalty, prestige,
            maxTroops, skillCount, nemesis, moveVariant;
        std::vector<int> specials;
    };
    const Row rows[] = {
        {1, "阿会喃", 8, 6, 3, 5, 85, 25, 72, 43, 75, 68, 50, 55, 6, 0, 0, {}},
        {7, "蔡文姬", 14, 4, 2, 1, 55, 70, 35, 82, 60, 75, 78, 40, 5, 165, 4, {2}},
        {14, "曹操", 3, 1, 10, 1, 85, 91, 78, 84, 85, 100, 98, 100, 9, 0, 0, {3}},
        {61, "貂婵", 15, 1, 1, 8, 45, 70, 34, 88, 75, 75, 67, 50, 7, 165, 4, {9}},
        {101, "关羽", 1, 1, 9, 2, 97, 80, 99, 78, 92, 100, 97, 90, 9, 199, 1, {13, 14, 15, 31}},
        {120, "华佗", 9, 3, 3, 7, 68, 85, 45, 75, 65, 85, 86, 40, 5, 14, 0, {17, 18, 19}},
        {165, "刘安", 5, 3, 1, 7, 75, 40, 55, 50, 75, 60, 10, 30, 5, 0, 0, {}},
        {186, "吕布", 6, 1, 9, 4, 100, 25, 100, 32, 100, 22, 40, 90, 9, 0, 1, {48}},
        {203, "孟获", 10, 6, 10, 5, 98, 32, 86, 40, 78, 88, 72, 100, 9, 0, 0, {34}},
        {238, "司马懿", 3, 5, 9, 6, 82, 98, 80, 97, 94, 95, 92, 95, 10, 0, 0, {7, 41}},
        {391, "诸葛亮", 9, 3, 9, 2, 69, 100, 42, 100, 84, 99, 99, 95, 10, 0, 0, {24, 62, 63, 64, 65}},
    };
    for (const Row& r : rows) {
        const GameObject& g = general(r.number);
        SCOPED_TRACE(r.name);
        EXPECT_EQ(g.name(), r.name);
        EXPECT_EQ(g.voice(), r.voice);
        EXPECT_EQ(g.grade(), r.grade);
        EXPECT_EQ(g.rank(), r.rank);
        EXPECT_EQ(g.faction(), r.faction);
        EXPECT_EQ(g.maxStamina(), r.maxStamina);
        EXPECT_EQ(g.knowledge(), r.knowledge);
        EXPECT_EQ(g.force(), r.force);
        EXPECT_EQ(g.strategy(), r.strategy);
        EXPECT_EQ(g.speed(), r.speed);
        EXPECT_EQ(g.loyalty(), r.loyalty);
        EXPECT_EQ(g.prestige(), r.prestige);
        EXPECT_EQ(g.maxTroops(), r.maxTroops);
        EXPECT_EQ(g.skillCount(), r.skillCount);
        EXPECT_EQ(g.nemesis(), r.nemesis);
        EXPECT_EQ(g.moveVariant(), r.moveVariant);
        EXPECT_EQ(g.specialSkills(), r.specials);
    }
    EXPECT_EQ(general(1).description(), "孟获管下第三洞洞主，蜀军南征被张翼所擒，释后为获所杀。");
    EXPECT_EQ(general(101).description(), "字长生，后改云长，河东解良人。败走麦城，为马忠擒，斩。");
    EXPECT_EQ(general(391).description(), "琅琊阳都人，字孔明，病死五丈原。");
}

TEST(GeneralRoster, StartUpDerivesStaminaTroopsAndSoundSlots) {
    const GameObject& caoCao = general(14);
    EXPECT_EQ(caoCao.stamina(), 85);
    EXPECT_EQ(caoCao.troops(), 10000);
    EXPECT_EQ(caoCao.heySoundName(), "p3_hey");
    EXPECT_EQ(caoCao.dieSound(), 15);
    EXPECT_EQ(caoCao.moveSound(), 91);
    EXPECT_EQ(caoCao.moveSoundName(), "move1");

    const GameObject& lvBu = general(186);
    EXPECT_EQ(lvBu.moveSound(), 92);
    EXPECT_EQ(lvBu.moveSoundName(), "move2");

    const GameObject& zhuRong = general(395);  // voice 18: the highest slots
    EXPECT_EQ(zhuRong.heySound(), 86);
    EXPECT_EQ(zhuRong.shoutSoundName(), "p18_shout");
    EXPECT_EQ(zhuRong.roarSoundName(), "p18_roar");
    EXPECT_EQ(zhuRong.yellSound(), 89);
    EXPECT_EQ(zhuRong.dieSoundName(), "p18_die");

    for (const GameObject& g : roster()) {
        const int v = g.voice();
        const std::string p = "p" + std::to_string(v);
        SCOPED_TRACE(g.name());
        EXPECT_EQ(g.stamina(), g.maxStamina());
        EXPECT_EQ(g.troops(), g.maxTroops() * 100);
        EXPECT_EQ(g.heySound(), 5 * v - 4);
        EXPECT_EQ(g.shoutSound(), 5 * v - 3);
        EXPECT_EQ(g.roarSound(), 5 * v - 2);
        EXPECT_EQ(g.yellSound(), 5 * v - 1);
        EXPECT_EQ(g.dieSound(), 5 * v);
        EXPECT_EQ(g.heySoundName(), p + "_hey");
        EXPECT_EQ(g.yellSoundName(), p + "_yell");
        EXPECT_EQ(g.moveSound(), 91 + g.moveVariant());
        EXPECT_EQ(g.moveSoundName(), "move" + std::to_string(g.moveVariant() + 1));
        EXPECT_EQ(g.owner(), 0);
    }
}

TEST(GeneralRoster, EveryBuildGivesTheSameTable) {
    const std::vector<GameObject> again = sanguo::buildGeneralRoster();
    ASSERT_EQ(again.size(), roster().size());
    for (std::size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].name(), roster()[i].name());
        EXPECT_EQ(again[i].force(), roster()[i].force());
        EXPECT_EQ(again[i].specialSkills(), roster()[i].specialSkills());
    }
}
