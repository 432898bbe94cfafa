#pragma once
// generalRoster: the 401 historical generals, built identically by every copy
// of the game so that a general is named everywhere by his roster number.

#include <array>
#include <string_view>
#include <vector>

#include "data/game_object.h"

namespace sanguo {

inline constexpr int kRosterSize = 401;
inline constexpr int kFactionCount = 8;

// The roster, index = roster number - 1, with number, stamina, troops and the
// voice and footstep sound slots already derived.
std::vector<GameObject> buildGeneralRoster();

// factionNames, index 1..8 (index 0 is empty).
const std::array<std::string_view, kFactionCount + 1>& factionNames();

// factionNames, 1-based: "魏国" "蜀国" "吴国" "群雄" "边塞" "西晋" "山野" "汉朝".
// Any other index gives an empty text.
std::string_view factionName(int faction);

// Whether a general's figures allow an ordinary skill: each requirement of the
// skill (0 = none) is at most the general's maxStamina, knowledge, force, speed
// and prestige.
bool skillAllowed(const GameObject& general, const GameObject& skill);

// How many skills of an ordinary skill table the general's figures allow; the
// skill arrangement of a battle needs at least skillCount of them.
int allowedSkillCount(const GameObject& general, const std::vector<GameObject>& skillTable);

}  // namespace sanguo
