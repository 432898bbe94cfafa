#pragma once
// The battlefield's rules as plain functions of the host's state: what a deserter pays, how a
// free general is found, what an engagement's end does to the roster.

#include <cstdint>
#include <string>
#include <vector>

#include "data/game_object.h"
#include "data/player_record.h"
#include "ports/random.h"

namespace sanguo {

struct ServerState;

// What a player pays who leaves a battle or an unanswered challenge: half the strength of the
// general he faced (stamina, knowledge, troops, force, strategy and ten per skill), 300 when he
// faced nobody; never more than he has, and nothing from an empty or negative purse.
int desertionFine(const RegistryEntry& deserter, const GameObject* enemyGeneral);

// Draws roster numbers until one qualifies: free (no owner above 0), alive, and with its grade
// reached (a general of grade g from attempt (g - 1) x 20 on). 0 after `tries` + 1 failed draws
// or for an empty roster.
struct FreeGeneralSearch {
    int tries = 0;
    // The first general of a new player: early attempts take only a well-known general, the
    // prestige needed falling by one per attempt from 70.
    bool wellKnownFirst = false;
};
int findFreeGeneral(const std::vector<GameObject>& roster, Random& random, FreeGeneralSearch search);

// An engagement lost by `loser` to `winner`: result 0 he withdrew, a negative roster number
// his general fell (owner 0, stamina 0), a positive one his general went over to the winner
// (stamina 1, no troops). When the winner's own general went down in the same round and his
// report came first (`winnerStillStands` false), nobody takes the captive: he goes free with
// stamina 1 and no troops, to be recruited again. Returns the news line.
std::string applyEngagementResult(ServerState& state, std::int64_t result, int loser, int winner,
                                  bool winnerStillStands = true);

// A general's stamina and troops as his owner reports them. A general left without stamina has
// died: he belongs to nobody from then on.
void reportGeneral(GameObject& general, std::int32_t stamina, std::int32_t troops);

}  // namespace sanguo
