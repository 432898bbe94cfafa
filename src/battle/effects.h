#pragma once
// What skills do besides damage: recovery, bonuses, penalties, paralysis and
// confusion, gold snatching, nemesis kills, harm to the neighbouring generals;
// their decay at every turn begin and the limits they put on the choice of skills.
// Each effect adds its sentence to the round's effect report.

#include <string>
#include <string_view>
#include <vector>

#include "battle/battle_state.h"
#include "ports/random.h"

namespace sanguo {

// Appends a sentence about the local general: his name opens it only when the
// report is still empty.
void addSentence(std::string& report, const GameObject& general, std::string_view sentence);

// A skill's effects take hold when its successRate is 0 or random(1, successRate) is 25 or more.
bool successRoll(const GameObject& skill, Random& random);

// The own skill's recovery, then its positive force, stratagem and morale bonuses (each
// replaces the general's modifier).
void applyOwnEffects(GameObject& general, const GameObject& skill, std::string& report);

// The opponent's skill's negative modifiers, paralysis and confusion on the local general.
void applyInflictedEffects(GameObject& general, const GameObject& enemySkill, std::string& report);

// Gold snatched by the local skill on a winning round: goldSnatch x the loser's attack / 100.
// Returns the gold gained.
int snatchGold(const GameObject& general, const GameObject& skill, int enemyAttack, int& gold, std::string& report);
// Gold the opponent's skill snatches on a losing round; gold never goes below 0. Returns the
// gold lost (negative or 0).
int loseGold(const GameObject& general, const GameObject& enemySkill, int myAttack, int& gold, std::string& report);

// The sentence of a general killed by his nemesis, and of one who is the opponent's nemesis.
std::string nemesisKillSentence(const GameObject& general, const GameObject& enemyGeneral);
std::string nemesisStrikeSentence(const GameObject& general, const GameObject& enemyGeneral);

// The generals next to the one in the field at `activeGeneralIndex` (1-based) share its
// troop loss: for each distance 1..area, before and after it in the list.
void harmNeighbours(std::vector<GameObject>& myGenerals, int activeGeneralIndex, int area, int troopLoss,
                    Random& random, std::string& report);

// Turn begin: three actions, each modifier one step toward 0, each counter above 0 down by one.
void beginTurn(GameObject& general);

// Whether the general may use the skill now: enough stamina, troop skills need 10
// troops and an army not confused, a paralysed general only troop skills and light strikes.
bool mayUse(const GameObject& general, const GameObject& skill);

// The skill list: its header line and its item texts.
std::string skillChoiceHeader(const GameObject& general);
std::string skillChoiceItem(int position, const GameObject& skill, const GameObject& general);

// A general going back into the list alive loses his modifiers and counters.
void clearBattleEffects(GameObject& general);

}  // namespace sanguo
