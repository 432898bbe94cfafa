#pragma once
// The texts of a player's standing: the record of this connection, the answer
// to another player's record request, the camp and field cards of a general,
// and the score report for the community's forum.

#include <string>
#include <vector>

#include "data/game_object.h"
#include "data/player_record.h"

namespace sanguo {

// The career summary, ending with `ending` after the number of generals.
std::string careerSummary(const PlayerRecord& player, const std::vector<GameObject>& generals,
                          const std::string& ending);

// "查看本次战绩" outside battle: the summary, then every record line each followed by CR LF.
std::string recordText(const PlayerRecord& player, const std::vector<GameObject>& generals);

// The answer to another player's record request: each general with stamina and troops.
std::string recordReplyText(const PlayerRecord& player, const std::vector<GameObject>& generals);

// The camp card of one of the player's generals.
std::string campCardText(const GameObject& general, const std::vector<GameObject>& specialSkillTable);

// The field card of the general in the field: "敌人：" sent to a requester, "将士：" shown locally.
std::string fieldCardText(const GameObject& general, const std::vector<GameObject>& specialSkillTable,
                          bool forRequester);

// The identification code of the score report: (score + gold + a) × (generals + b) as a whole number.
std::string identificationCode(const PlayerRecord& player, int generals, long long a, long long b);

// The score report put on the clipboard.
std::string scoreReportText(const PlayerRecord& player, const std::vector<GameObject>& generals,
                            const std::string& code);

}  // namespace sanguo
