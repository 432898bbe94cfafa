// The rounds of an engagement, in the order the clients play them.

#include "battle/round_driver.h"

#include "battle/effects.h"

namespace sanguo {

// Runs one engagement on the caller's BattleState and Random, which are held by reference and must
// outlive the driver; the skill tables are held as its own member. The calls belong in order:
// beginEngagement, then for each round choose and takeEnemyChoice, resolve, perhaps requestFlight,
// and endRound. The driver does not enforce this order, so the caller has to keep it.
RoundDriver::RoundDriver(BattleState& battle, const SkillTables& tables, Random& random)
    : battle_(battle), tables_(tables), random_(random) {}

void RoundDriver::beginEngagement() {
    battle_.mySkill = GameObject{};
    battle_.enemySkill = GameObject{};
    battle_.roundNumber = 0;
    battle_.lastStaminaChange = 0;
    battle_.exchangeResult = 0;
    battle_.battleSkills = arrangeSkills(battle_.myGeneral, tables_, random_);
    beginTurn(battle_.myGeneral);
}

bool RoundDriver::choose(int index) { return chooseSkill(battle_, index); }

SkillChoiceVerdict RoundDriver::judgeEnemyChoice(int tableKind, int skill, int attack) const {
    return checkSkillChoice(battle_.enemyGeneral, tableKind, skill, attack, tables_);
}

bool RoundDriver::takeEnemyChoice(int tableKind, int skill, int attack) {
    if (judgeEnemyChoice(tableKind, skill, attack) != SkillChoiceVerdict::accepted) return false;
    // The accepted verdict proves that find has an entry, so the pointer can be dereferenced.
    battle_.enemySkill = *tables_.find(tableKind, skill);
    battle_.enemyAttack = attack;
    return true;
}

bool RoundDriver::bothChosen() const { return battle_.mySkill.number() > 0 && battle_.enemySkill.number() > 0; }

RoundResult RoundDriver::resolve(PlayerRecord& player, std::vector<GameObject>& myGenerals) {
    return resolveRound(battle_, player, myGenerals, random_);
}

bool RoundDriver::requestFlight() {
    GameObject& me = battle_.myGeneral;
    // resolve resets roundStatus, so a request made before it would be lost.
    if (me.number() <= 0 || me.roundStatus() != kStatusNone) return false;
    me.setRoundStatus(kStatusFlightRequested);
    return true;
}

RoundOver RoundDriver::endRound() {
    RoundOver over;
    over.end = endOfRoundCheck(battle_, random_);
    if (over.end.lost) return over;
    // Read before startNextRound; resolve has already counted the round, so this holds after
    // rounds 3, 6 and 9.
    over.rearranged = battle_.roundNumber % 3 == 0;
    startNextRound(battle_, tables_, random_);
    return over;
}

}  // namespace sanguo
