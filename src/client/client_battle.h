#pragma once
// The battle on the player's side: the four battle copies of generals and
// skills, the skill list, and the battle's entry points. GameClient routes
// here every key, message and tick that belongs to a battle (mode 1, the
// views 5 to 7, the relayed sub-messages "06" to "09", "1201", "12off").
//
// Built so far: the start of a battle, sending a general into the field and
// the opponent's general arriving. The entry points marked "battle flow to
// come" are where round resolution, the outcome and the playback plug in;
// until then they leave the game as it is.

#include <string>
#include <vector>

#include "data/game_object.h"

namespace sanguo::client {

class GameClient;

class ClientBattle {
public:
    explicit ClientBattle(GameClient& client) : client_(client) {}

    GameObject myGeneral, enemyGeneral, mySkill, enemySkill;
    std::vector<GameObject> battleSkills;

    // "1705": the opponent accepted or was accepted.
    void startBattle(int opponentNumber, const std::string& opponentNickname);
    // Enter on general s of the generals view in battle.
    void dispatchGeneral(int index);
    // Relay "06": the opponent's general is in the field.
    void onEnemyDispatched(int rosterNumber);

    // ---- battle flow to come
    // Both generals are in the field: skill arrangement, first round, combat music.
    void beginEngagement();
    // Enter on skill s of the skill choice.
    void chooseSkill(int index);
    // Space on skill s of the skill choice: its description.
    void describeSkill(int index);
    // Relay "07": the opponent's skill for this round.
    void onEnemySkill(int tableKind, int skillNumber, int attack);
    // Relay "08": the opponent lost his general.
    void onEngagementResult(int result);
    // Relay "09": the opponent retreated with this much gold left.
    void onOpponentRetreated(int gold);
    // "1201": the server booked the engagement this player lost.
    void onEngagementConfirmed(int result);
    // "12off": the opponent is gone.
    void onOpponentGone();
    // Esc during the playback / in the generals or end view.
    void requestFlight();
    void retreat();
    // The battle's steps of the game clock, before and after the request
    // pause is lowered (time limits, playback).
    void tickBeforePause();
    void tickAfterPause();

private:
    GameClient& client_;
};

}  // namespace sanguo::client
