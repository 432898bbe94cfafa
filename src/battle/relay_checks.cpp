// Checks of the opponent's "06" and "07" before the battle uses them.

#include "battle/relay_checks.h"

#include <algorithm>

#include "battle/round.h"
#include "data/roster.h"

namespace sanguo {

namespace {

// Judges the opponent's claims before the battle takes them in. A skill choice passes a chain of
// tests: table kind, table lookup, ownership of a special skill, requirements, and last the attack
// figure, whose ceiling comes from running attackPoints on a copy of the general at his best. The
// first failed test gives the verdict, and later tests use the entry the lookup found, so their
// order matters. The message versions test the message's kind before reading its fields. The
// general and the tables are read, not changed.
bool ownsSpecialSkill(const GameObject& general, std::int64_t number) {
    const auto& owned = general.specialSkills();
    return std::find(owned.begin(), owned.end(), number) != owned.end();
}

// A special skill is offered whatever the general's figures; only its stamina requirement,
// tested against the current stamina at the choice, can keep him from it.
bool mayHaveChosen(const GameObject& general, const GameObject& skill) {
    if (skill.tableKind() == 2) return skill.requiredStamina() <= general.maxStamina();
    return skillAllowed(general, skill);
}

// The modifier a skill's category adds to its damage figure, as the skill's own bonus.
int ownBonus(const GameObject& skill, int category) {
    switch (category) {
        case kDuel: return skill.forceBonus();
        case kStratagem: return skill.stratagemBonus();
        case kTroop: return skill.moraleBonus();
        default: return 0;
    }
}

}  // namespace

int maxAttackPoints(const GameObject& general, const GameObject& skill, const SkillTables& tables) {
    int bonus = 0;
    // The category passed on is that of the judged skill, not of s, so for a duel skill each
    // candidate gives its forceBonus. Starting from 0 keeps negative modifiers from lowering the
    // ceiling.
    for (const GameObject& s : tables.ordinary)
        if (skillAllowed(general, s)) bonus = std::max(bonus, ownBonus(s, skill.category()));
    for (std::int32_t number : general.specialSkills())
        if (const GameObject* s = tables.find(2, number)) bonus = std::max(bonus, ownBonus(*s, skill.category()));

    GameObject strongest = general;
    strongest.setStamina(general.maxStamina());
    // maxTroops is scaled by 100 to match troops: 30 becomes 3000.
    strongest.setTroops(general.maxTroops() * 100);
    // attackPoints reads the one modifier that fits the skill's category, so the same figure can
    // stand in all three.
    strongest.setForceBonus(bonus);
    strongest.setStratagemBonus(bonus);
    strongest.setMoraleBonus(bonus);
    return attackPoints(strongest, skill);
}

SkillChoiceVerdict checkSkillChoice(const GameObject& enemyGeneral, std::int64_t tableKind, std::int64_t skill,
                                    std::int64_t attack, const SkillTables& tables) {
    if (tableKind != 1 && tableKind != 2) return SkillChoiceVerdict::unknownTableKind;
    const GameObject* chosen = tables.find(tableKind, skill);
    if (!chosen) return SkillChoiceVerdict::unknownSkill;
    if (tableKind == 2 && !ownsSpecialSkill(enemyGeneral, skill)) return SkillChoiceVerdict::notHisSpecialSkill;
    if (!mayHaveChosen(enemyGeneral, *chosen)) return SkillChoiceVerdict::requirementsUnmet;
    // For a category that attackPoints values at 0 the ceiling is 0, so the choice passes only
    // with an attack of exactly 0.
    if (attack < 0 || attack > maxAttackPoints(enemyGeneral, *chosen, tables))
        return SkillChoiceVerdict::attackOutOfReach;
    return SkillChoiceVerdict::accepted;
}

SkillChoiceVerdict checkSkillChoice(const GameObject& enemyGeneral, const ParsedMessage& message,
                                    const SkillTables& tables) {
    if (!message.spec || message.id() != MessageId::SkillChoice) return SkillChoiceVerdict::unknownTableKind;
    return checkSkillChoice(enemyGeneral, message.number(Field::tableKind), message.number(Field::skill),
                            message.number(Field::attack), tables);
}

bool checkDispatch(const ParsedMessage& message, int rosterSize) {
    if (!message.spec || message.id() != MessageId::Dispatch) return false;
    const std::int64_t general = message.number(Field::general);
    return general >= 1 && general <= rosterSize;
}

}  // namespace sanguo
