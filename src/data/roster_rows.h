#pragma once
// The roster rows as compiled from data/roster.txt (see data/embed_roster.cmake).
// Only roster.cpp reads them; everyone else uses buildGeneralRoster().

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sanguo {

struct RosterRow {
    std::string_view name;
    std::string_view description;
    std::int16_t voice, grade, rank, faction;
    std::int16_t nemesis;  // roster number, 0 = none
    std::int16_t maxStamina, knowledge, force, strategy, loyalty, prestige;
    std::int16_t maxTroops;  // in hundreds of men
    std::int16_t speed, skillCount, moveVariant;
    std::array<std::int16_t, 5> specialSkills;  // in roster order, 0 after the last
};

extern const RosterRow kRosterRows[];
extern const std::size_t kRosterRowCount;

}  // namespace sanguo
