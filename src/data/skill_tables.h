#pragma once
// The ordinary skill table (招式, 36 entries) and the special-skill table (特技,
// 66 entries), the series and category names, and the skill card text.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/game_object.h"

namespace sanguo {

inline constexpr int kSkillCount = 36;
inline constexpr int kSpecialSkillCount = 66;

// Both tables, index = skill number - 1; number, tableKind and the sound slots are set.
std::vector<GameObject> buildSkillTable();
std::vector<GameObject> buildSpecialSkillTable();

// Series names, index 1..14 (index 0 is empty).
const std::array<std::string_view, 15>& seriesNames();
// "单挑类", "计策类", "用兵类", "特殊类" for 1..4; empty for any other value.
std::string_view categoryName(int category);

// One general that owns a special skill: roster number and name.
struct SpecialSkillOwner {
    int rosterNumber = 0;
    std::string_view name;
};
// The generals that own special skill n (1..66), in roster-number order;
// empty for a number outside the table.
std::span<const SpecialSkillOwner> specialSkillOwners(int n);

// The card that describes a skill (ordinary or special) to the player, CR LF line breaks.
std::string skillCard(const GameObject& skill);

}  // namespace sanguo
