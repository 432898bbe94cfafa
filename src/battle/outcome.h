#pragma once
// How an engagement and a battle end: the tests at the end of a round, the
// rewards of the winner and the loser, the texts, sounds and record lines, and
// what is left of the player's generals afterwards.

#include <string>
#include <vector>

#include "audio/sound_tables.h"
#include "battle/battle_state.h"
#include "data/player_record.h"
#include "ports/random.h"

namespace sanguo {

// The engagement result carried by "08", seen from the losing general's owner:
// 0 fled, + roster number captured (or gave up), - roster number fell.
enum class EngagementOutcome { fled, captured, fell };
EngagementOutcome outcomeOf(int result);

struct Reward {
    int score = 0;
    int gold = 0;
    bool operator==(const Reward&) const = default;
};
// R is the rank of the opposing general.
Reward winnerReward(EngagementOutcome outcome, int rank);
Reward loserReward(EngagementOutcome outcome, int rank);

// The end of a round's playback: whether the engagement is lost, and the result to report.
struct RoundEnd {
    bool lost = false;
    int result = 0;  // for "08" when lost
    bool operator==(const RoundEnd&) const = default;
};
// Flight (a requested flight succeeds when random(1, 200) is below speed), then fall or
// capture at 0 stamina, then the surrender of a general hit this round. Clears both
// generals' roundStatus unless the general escapes. Re-seeds the generator first.
RoundEnd endOfRoundCheck(BattleState& battle, Random& random);

// The next round after a round that did not end the engagement: both skills empty, the
// skill list drawn anew after every third round, then the turn begin.
void startNextRound(BattleState& battle, const SkillTables& tables, Random& random);

// The general's figures for the "21" + "02" report after an engagement.
struct GeneralReport {
    int number = 0;
    int stamina = 0;
    int troops = 0;
};

// What the end of an engagement tells and plays; the flow writes, plays and sends it.
struct EngagementEnd {
    std::string text;                 // written into 显示编辑框
    std::vector<std::string> sounds;  // played one after the other with playSound
    bool dieCue = false;              // the fallen opponent's die sound at his move sound (see dieCue)
    std::string recordLine;           // also appended to the player's recordLines
    Reward reward;
    bool gameLost = false;            // the last general is lost: "24" instead of "21"
    GeneralReport report;             // for "21" + "02" (with the player's new gold and score)
    std::string music;
};

// The server confirmed the loss of the local general (`result` as in "08"). Either end of an
// engagement counts it in the player's engagementsFought and leaves the field empty.
EngagementEnd loseEngagement(BattleState& battle, PlayerRecord& player, std::vector<GameObject>& myGenerals,
                             int result, Random& random);
// The opponent reported the loss of his general; a captured one joins myGenerals from the roster.
EngagementEnd winEngagement(BattleState& battle, PlayerRecord& player, std::vector<GameObject>& myGenerals,
                            int result, const std::vector<GameObject>& roster);

// The fallen opponent's die sound, played in the far voice table where his move sound is now.
void playDieCue(const GameObject& enemyGeneral, const SoundTables& tables, Sound& sound);

// The battle ends because the opponent retreated ("09") or is gone ("12off", 45 ticks of silence).
struct BattleLeft {
    std::string text;
    bool append = false;  // the text is appended to 显示编辑框 instead of replacing it
    std::vector<std::string> sounds;
    std::string recordLine;
};
BattleLeft leaveBattle(BattleState& battle, PlayerRecord& player, std::vector<GameObject>& myGenerals,
                       bool opponentGone, Random& random);

// Retreat: what it costs after `engagementsFought` engagements (300, 200, 100, then nothing),
// the question asked before a costly retreat (empty when it costs nothing), and the retreat.
int retreatPenalty(int engagementsFought);
inline constexpr const char* kRetreatQuestionTitle = "是否撤军";
std::string retreatQuestion(int engagementsFought);
struct Retreat {
    std::string text;
    std::string sound;
    std::string recordLine;
    int gold = 0;  // the new gold, sent with "09"
};
Retreat retreat(BattleState& battle, PlayerRecord& player);

}  // namespace sanguo
