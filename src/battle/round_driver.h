#pragma once
// The round driver: the rounds of one engagement in the order every client plays
// them. Both generals in the field, the skill list is arranged and the turn begins;
// each side chooses, the opponent's "07" is judged and copied from the tables; the
// round is resolved once both choices are known; during its playback the general may
// ask to flee; at its end the engagement is lost or the next round begins. The
// player's client calls it as its events come, the balance tool for two simulated
// clients in a loop: both run the same rules in the same order on one BattleState.

#include <vector>

#include "battle/battle_state.h"
#include "battle/outcome.h"
#include "battle/relay_checks.h"
#include "battle/round.h"
#include "data/player_record.h"
#include "ports/random.h"

namespace sanguo {

// The end of a round's playback.
struct RoundOver {
    RoundEnd end;             // the engagement is lost, and the result "08" reports
    bool rearranged = false;  // it goes on, and the skill list of the next round was drawn anew
};

class RoundDriver {
public:
    // The rules draw from `random` (the client's own generator).
    RoundDriver(BattleState& battle, const SkillTables& tables, Random& random);

    // Both generals are in the field: nothing of an earlier engagement's rounds is left,
    // the skill list is arranged and the first turn begins.
    void beginEngagement();
    // The local choice of skill list item `index` (chooseSkill); false when refused.
    bool choose(int index);
    // The opponent's "07", judged against his general in the field.
    SkillChoiceVerdict judgeEnemyChoice(int tableKind, int skill, int attack) const;
    // The opponent's "07" becomes his skill of the round, copied from its table, with his
    // points; false (nothing taken) unless judged accepted.
    bool takeEnemyChoice(int tableKind, int skill, int attack);
    // Both choices of the round are known: it can be resolved.
    bool bothChosen() const;
    // The round's resolution (resolveRound).
    RoundResult resolve(PlayerRecord& player, std::vector<GameObject>& myGenerals);
    // Esc during the playback: the general in the field asks to flee. False when there is
    // none, or he was hit hard, brought down or has asked already.
    bool requestFlight();
    // The playback's end: the end-of-round check, then, unless the engagement is lost,
    // the next round (startNextRound).
    RoundOver endRound();

private:
    BattleState& battle_;
    SkillTables tables_;
    Random& random_;
};

}  // namespace sanguo
