#pragma once
// What the battle keeps on the client while two generals are in the field: the
// four battle objects, the skills the local general may still use, and the
// figures of the current round. The battle's rules are functions of this state
// and the Random port; the battle flow owns one BattleState and calls them.

#include <cstdint>
#include <vector>

#include "data/game_object.h"

namespace sanguo {

// Skill categories and the series the rules name.
inline constexpr int kDuel = 1;
inline constexpr int kStratagem = 2;
inline constexpr int kTroop = 3;
inline constexpr int kArcherSeries = 7;
inline constexpr int kLightStrikeSeries = 9;
inline constexpr int kHeavyStrikeSeries = 10;
inline constexpr int kAllOutSeries = 11;
inline constexpr int kCommanderSeries = 12;
inline constexpr int kSupportSeries = 14;

// A general's roundStatus.
inline constexpr int kStatusNone = 0;
inline constexpr int kStatusHardHit = 1;
inline constexpr int kStatusDown = 2;
inline constexpr int kStatusFlightRequested = 4;

struct BattleState {
    GameObject myGeneral;     // copy of the local general in the field; empty when none is out
    GameObject enemyGeneral;  // copy of the roster entry the opponent sent
    GameObject mySkill;       // the local choice of this round; empty until chosen
    GameObject enemySkill;    // the opponent's choice of this round
    std::vector<GameObject> battleSkills;  // the local general's skill list, item 1 first

    std::int32_t myAttack = 0;
    std::int32_t enemyAttack = 0;
    std::int32_t roundNumber = 0;         // rounds finished in the current engagement
    std::int32_t lastStaminaChange = 0;   // the last round's staminaHit
    std::int32_t exchangeResult = 0;      // +1 won, 0 even, -1 lost
    std::int32_t activeGeneralIndex = 0;  // 1-based position in myGenerals of the general out, 0 none
};

// The two fixed skill tables, index = number - 1.
struct SkillTables {
    const std::vector<GameObject>& ordinary;
    const std::vector<GameObject>& special;
    // The skill a "07" names: table kind 1 ordinary, 2 special; nullptr outside the table.
    const GameObject* find(std::int64_t tableKind, std::int64_t number) const;
};

}  // namespace sanguo
