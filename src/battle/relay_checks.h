#pragma once
// The checks a client makes on the opponent's battle messages before they touch
// the battle: a "07" must name a skill the opponent's general could have chosen,
// worth no more than that general could make of it; a "06" a general of the roster.

#include <cstdint>

#include "battle/battle_state.h"
#include "protocol/messages.h"

namespace sanguo {

enum class SkillChoiceVerdict {
    accepted,
    unknownTableKind,      // neither 1 (ordinary) nor 2 (special)
    unknownSkill,          // outside its table
    notHisSpecialSkill,    // a special skill the general does not own
    requirementsUnmet,     // his figures do not allow the skill
    attackOutOfReach,      // below 0, or above the most he could make of the skill
};

// The most attack points `general` could make of `skill`: at his maximum stamina and
// troops, with the largest bonus of the skill's kind among the skills he may use.
int maxAttackPoints(const GameObject& general, const GameObject& skill, const SkillTables& tables);

// The opponent's choice, judged against his general in the field.
SkillChoiceVerdict checkSkillChoice(const GameObject& enemyGeneral, std::int64_t tableKind, std::int64_t skill,
                                    std::int64_t attack, const SkillTables& tables);
// The same for a received "07" (any other message is not a skill choice: unknownTableKind).
SkillChoiceVerdict checkSkillChoice(const GameObject& enemyGeneral, const ParsedMessage& message,
                                    const SkillTables& tables);

// Whether a received "06" names a general of the roster (1..rosterSize).
bool checkDispatch(const ParsedMessage& message, int rosterSize);

}  // namespace sanguo
