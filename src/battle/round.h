#pragma once
// One round of an engagement: the skills the local general may use, what a
// chosen skill is worth, who wins the exchange, and what the round costs.

#include <string>
#include <vector>

#include "battle/battle_state.h"
#include "data/player_record.h"
#include "ports/random.h"

namespace sanguo {

// A battle arrangement for `general`: skill 1 of the ordinary table first, then
// skillCount - 1 more drawn at random among the skills his figures allow, kept
// in number order, no skill twice; the draws stop early when no allowed skill is
// left. Then each of his special skills joins, at the end, when random(1,
// availability) is 26 or more. Re-seeds the generator first.
std::vector<GameObject> arrangeSkills(const GameObject& general, const SkillTables& tables, Random& random);

// What a skill is worth to the general using it, with his current figures and modifiers:
// duel (stamina + force) x (damage + forceBonus) / 20; stratagem with a damage figure
// strategy x (stratagemDamage + stratagemBonus) / 10; troop troops x (damage + moraleBonus)
// / 1000; anything else 0.
int attackPoints(const GameObject& general, const GameObject& skill);

// Whether skill x (worth a points) overrides skill y (worth b).
bool dominates(const GameObject& x, int a, const GameObject& y, int b);

// +1 when the local skill wins the exchange, -1 when the opponent's does, 0 when neither.
int exchangeOf(const GameObject& mine, int myAttack, const GameObject& theirs, int enemyAttack);

// The local player's choice of battleSkills item `index` (1-based). Refused (false,
// nothing changed) when the general may not use the skill now; otherwise mySkill and
// myAttack are set and every item but the first leaves the list.
bool chooseSkill(BattleState& battle, int index);

struct RoundResult {
    int exchange = 0;
    int baseDamage = 0;
    int staminaHit = 0;  // > 0 the opponent's general is hit; < 0 the local general's loss
    int troopLoss = 0;   // 0 or negative: the local general's troop change
    int goldChange = 0;  // gold snatched (+) or lost (-) this round
    std::string effectReport;
    std::string summary;  // the round summary written into 显示编辑框
};

// Resolves the round once both choices are known: applies the local general's losses,
// the effects of both skills, and the gold snatched to `player`; harms the neighbours in
// `myGenerals` of the general in the field; sets the skills' roundTravel, roundNumber,
// lastStaminaChange, exchangeResult and both generals' roundStatus; clears both attack
// figures. Re-seeds the generator first.
RoundResult resolveRound(BattleState& battle, PlayerRecord& player, std::vector<GameObject>& myGenerals,
                         Random& random);

}  // namespace sanguo
