#include <gtest/gtest.h>

#include "data/skill_tables.h"

using namespace sanguo;

TEST(SkillCard, CardsOfTheTablesByteForByte) {
    const auto skills = buildSkillTable();
    const auto specials = buildSpecialSkillTable();
    struct Case {
        const GameObject& skill;
        std::string expected;
    };
    const Case cases[] = {
        {skills[0],
         "蜻蜓点水：\r\n最普通的武将轻击，每次技能选择的第一项都是此招，威力小，但是一旦失手，受伤也会减半。\r\n"
         "类别：单挑类，系别：轻击，\r\n伤害：16，\r\n"},
        // forceBonus −6 acts on the opponent: no force part.
        {skills[6],
         "虚晃一招：\r\n特殊的武将轻击，能迷惑敌方将领使之武力下降。只有学识和武艺都有一定基础才能使出。\r\n"
         "类别：单挑类，系别：轻击，\r\n伤害：14，\r\n需要学识：65，需要武力：65，"},
        // forceBonus 6 shows as 5; the speed label ends in an ASCII colon.
        {skills[8],
         "怒发冲冠：\r\n特殊的武将博命击，在重创对方的同时还能提高自身攻击力。只有强壮、勇猛的武将才能使出。\r\n"
         "类别：单挑类，系别：博命击，\r\n伤害：45，加武力：5，\r\n需要体力：75，需要武力：75，需要速度:70，"},
        {specials[16],
         "妙手回春：\r\n神医之计，能够恢复全部体力。\r\n类别：计策类，系别：辅助系，\r\n最多恢复体力：100，\r\n"},
        // A stratagem whose damage sits in damage; its success figure closes the card.
        {specials[28],
         "好好先生：\r\n与敌军周旋，有一定机率降低敌主将武力和敌军士气。\r\n类别：计策类，系别：主将系，\r\n"
         "伤害：16，\r\n成功率:60，"},
    };
    for (const Case& c : cases) EXPECT_EQ(skillCard(c.skill), c.expected) << c.skill.name();
}

TEST(SkillCard, EveryPartInItsOrderWithItsColon) {
    GameObject s;
    s.setName("试");
    s.setDescription("说明");
    s.setCategory(3);
    s.setSeries(13);
    s.setDamage(10);
    s.setStratagemDamage(20);
    s.setMaxRecovery(30);
    s.setForceBonus(2);
    s.setStratagemBonus(3);
    s.setMoraleBonus(4);
    s.setParalysis(5);
    s.setConfusion(6);
    s.setArea(7);
    s.setRequiredStamina(11);
    s.setRequiredKnowledge(12);
    s.setRequiredForce(13);
    s.setRequiredSpeed(14);
    s.setRequiredPrestige(15);
    s.setSuccessRate(50);
    EXPECT_EQ(skillCard(s),
              "试：\r\n说明\r\n类别：用兵类，系别：工具系，\r\n"
              "伤害：10，伤害：20，最多恢复体力：30，加武力：1，加计策威力：2，加士气：3，麻弊：4，混乱：5，影响范围：7，\r\n"
              "需要体力：11，需要学识：12，需要武力：13，需要速度:14，需要威望:15，成功率:50，");

    // A modifier of 1 still shows (as 0); zero and negative figures never do.
    s = GameObject{};
    s.setCategory(4);
    s.setSeries(1);
    s.setParalysis(1);
    s.setDamage(-3);
    s.setRequiredSpeed(-1);
    EXPECT_EQ(skillCard(s), "：\r\n\r\n类别：特殊类，系别：火系，\r\n麻弊：0，\r\n");
}

TEST(SkillCard, NumbersOutsideTheNameTablesLeaveTheNameEmpty) {
    GameObject s;
    s.setCategory(9);
    s.setSeries(15);
    EXPECT_EQ(skillCard(s), "：\r\n\r\n类别：，系别：，\r\n\r\n");
    s.setSeries(-2);
    s.setCategory(-1);
    EXPECT_EQ(skillCard(s), "：\r\n\r\n类别：，系别：，\r\n\r\n");
}
