#pragma once
// How a practice opponent plays: plain rules over what a player knows (his own
// generals and gold, the skills on offer, the general in the field), so it
// plays fair. The bot carries out each decision with the keys a player presses.

#include <vector>

#include "data/game_object.h"
#include "ports/random.h"

namespace sanguo::bot {

// A general is fit to fight with at least 10 stamina and 40 per cent of his most.
bool fitToFight(const GameObject& general);

// The next thing to buy in camp, on general `position` (1-based), or none.
struct CampStep {
    enum Kind { none, treat, enlist, recruit } kind = none;
    int position = 0;
    bool operator==(const CampStep&) const = default;
};

// Treat the most wounded general when he is below 80 per cent (or below his
// most while gold is plentiful); then enlist for the weakest army the same
// way; then recruit while the score allows another general and 150 gold is at
// hand. Treating costs 20, enlisting 20 with 20 kept back, recruiting 50.
CampStep nextCampStep(const std::vector<GameObject>& generals, int gold, int score);

// The general to send into the field: the fit one with the most stamina, 1-based;
// 0 when none is fit, and the bot retreats.
int generalToSend(const std::vector<GameObject>& generals);

// The skill to use this round, as its 1-based place among those on offer: the
// one worth the most attack points among those the general may use now; now
// and then (one round in four) any usable one, so the bot is not predictable.
// 1 (the light strike, always on offer) when nothing else may be used.
int skillToChoose(const GameObject& mine, const std::vector<GameObject>& offered, Random& random);

// The general in the field asks to flee below a quarter of his stamina.
bool shouldFlee(const GameObject& mine);

}  // namespace sanguo::bot
