/*
 * Checks how values received from the opponent are judged before they count. A skill choice passes
 * through its table kind, skill number, ownership, requirements and the highest attack the general
 * could make, and each failure has its own verdict. The same judgement is then reached through
 * relay messages that are built and parsed again, and a dispatch is held against the number of the
 * last general.
 */
#include "battle/relay_checks.h"

#include <gtest/gtest.h>

#include "battle_fixture.h"
#include "data/skill_tables.h"

using namespace sanguo;
using namespace sanguo::testing;

namespace {

struct RelayChecks : ::testing::Test {
    std::vector<GameObject> skills = buildSkillTable();
    std::vector<GameObject> specials = buildSpecialSkillTable();
    // Built from the two vectors above, so it must stay declared after them: members are
    // initialised in declaration order.
    SkillTables tables{skills, specials};
    GameObject enemy;
    void SetUp() override {
        // Max stamina 80, force 70, strategy 80, troops 50 hundred, knowledge, speed and prestige 50,
        // worn down to 10 stamina and 100 men. Owns 虎虎生威 (force +6, stamina 70) and
        // 铜雀春声 (morale +7); none of the ordinary skills he may use raises anything.
        enemy = general("乙", 2, 80, 5000);
        enemy.setKnowledge(50);
        enemy.setSpeed(50);
        enemy.setPrestige(50);
        // The limits below are reckoned from full strength, not from these worn values: the troop
        // attack still reaches 5000 x 27 / 1000 = 135 with only 100 men left.
        enemy.setStamina(10);
        enemy.setTroops(100);
        enemy.insertSpecialSkill(4, 0);
        enemy.insertSpecialSkill(6, 0);
    }
};

TEST_F(RelayChecks, SkillChoiceVerdicts) {
    using V = SkillChoiceVerdict;
    // Each limit is tried at its exact value and one point above. The rows refused for other
    // reasons carry 0 points, so the attack limit cannot be what refuses them.
    struct Case {
        const char* what;
        std::int64_t kind, skill, attack;
        V verdict;
    } cases[] = {
        {"light strike at the most he could make: (80 + 70) x (16 + 6) / 20", 1, 1, 165, V::accepted},
        {"one point more", 1, 1, 166, V::attackOutOfReach},
        {"negative points", 1, 1, -1, V::attackOutOfReach},
        {"stratagem: 80 x 24 / 10", 1, 10, 192, V::accepted},
        {"stratagem, one more", 1, 10, 193, V::attackOutOfReach},
        {"troops: 5000 x (20 + 7) / 1000", 1, 28, 135, V::accepted},
        {"troops, one more", 1, 28, 136, V::attackOutOfReach},
        {"his special skill: 150 x (34 + 6) / 20", 2, 4, 300, V::accepted},
        {"table kind 0", 0, 1, 0, V::unknownTableKind},
        {"table kind 3", 3, 1, 0, V::unknownTableKind},
        {"skill 0", 1, 0, 0, V::unknownSkill},
        {"skill 37", 1, 37, 0, V::unknownSkill},
        {"special skill 67", 2, 67, 0, V::unknownSkill},
        {"a special skill he does not own", 2, 1, 0, V::notHisSpecialSkill},
        {"an ordinary skill beyond his force", 1, 33, 0, V::requirementsUnmet},
        {"an ordinary skill beyond his knowledge", 1, 11, 0, V::requirementsUnmet},
    };
    for (const auto& c : cases) EXPECT_EQ(checkSkillChoice(enemy, c.kind, c.skill, c.attack, tables), c.verdict) << c.what;

    // He still owns the skill, so ownership passes and only the stamina requirement can fail.
    enemy.setMaxStamina(60);  // 虎虎生威 needs 70
    EXPECT_EQ(checkSkillChoice(enemy, 2, 4, 0, tables), V::requirementsUnmet);
}

TEST_F(RelayChecks, ReceivedMessages) {
    // Sends the fields through buildMessage and parseRelay, so the checks see a message in the
    // form parsing gives it.
    auto relay = [](MessageId id, std::vector<FieldValue> fields) {
        auto parsed = parseRelay(buildMessage(id, fields));
        EXPECT_TRUE(parsed.has_value());
        return *parsed;
    };
    EXPECT_EQ(checkSkillChoice(enemy, relay(MessageId::SkillChoice, {1, 1, 165}), tables), SkillChoiceVerdict::accepted);
    EXPECT_EQ(checkSkillChoice(enemy, relay(MessageId::SkillChoice, {1, 1, 9999}), tables),
              SkillChoiceVerdict::attackOutOfReach);
    EXPECT_EQ(checkSkillChoice(enemy, relay(MessageId::SkillChoice, {2, 66, 1}), tables),
              SkillChoiceVerdict::notHisSpecialSkill);
    // A message of another kind must not pass as a choice; which verdict it gets is left open.
    EXPECT_NE(checkSkillChoice(enemy, relay(MessageId::Dispatch, {1}), tables), SkillChoiceVerdict::accepted);

    // Both ends of the range 1 to 401 are accepted, and their neighbours 0 and 402 are not.
    struct Case {
        int general;
        bool accepted;
    } dispatches[] = {{0, false}, {1, true}, {401, true}, {402, false}, {-5, false}};
    for (const auto& c : dispatches)
        EXPECT_EQ(checkDispatch(relay(MessageId::Dispatch, {c.general}), 401), c.accepted) << c.general;
    // The first field, 1, would be a valid general, so it is the message kind that refuses this
    // one.
    EXPECT_FALSE(checkDispatch(relay(MessageId::SkillChoice, {1, 1, 1}), 401));
}

}  // namespace
