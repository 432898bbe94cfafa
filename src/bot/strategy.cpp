/*
 * Decides a bot's moves from the values passed in and keeps no state between calls; only the skill
 * choice draws on chance. Generals and skills are named by 1-based position, which leaves 0 free
 * to mean no general. nextCampStep names one purchase at a time, the first whose rule applies.
 */
#include "bot/strategy.h"

#include "battle/effects.h"
#include "battle/round.h"

namespace sanguo::bot {
namespace {

constexpr int kTreatPrice = 20;
constexpr int kEnlistPrice = 20;
constexpr int kRecruitPrice = 50;
constexpr int kPlentifulGold = 200;
constexpr int kRecruitGold = 150;

// Per cent of the most: stamina of a general, troops of his army.
int staminaShare(const GameObject& g) { return g.maxStamina() > 0 ? g.stamina() * 100 / g.maxStamina() : 100; }
// Troops run up to maxTroops * 100, so this division already yields per cent: 4000 troops with a
// maximum of 50 give 80. A zero maximum counts as full.
int troopShare(const GameObject& g) { return g.maxTroops() > 0 ? g.troops() / g.maxTroops() : 100; }

// The position (1-based) of the general lowest by `share` among those below 100, or 0.
template <class Share>
int lowest(const std::vector<GameObject>& generals, Share share) {
    int best = 0;
    for (size_t i = 0; i < generals.size(); ++i)
        if (share(generals[i]) < 100 && (best == 0 || share(generals[i]) < share(generals[best - 1])))
            best = static_cast<int>(i) + 1;
    return best;
}

}  // namespace

// The floor of 10 matches dispatchGeneral, which turns away 9 or less. The share rules out the
// rest: 30 of 100 passes the floor but fails here.
bool fitToFight(const GameObject& general) { return general.stamina() >= 10 && staminaShare(general) >= 40; }

CampStep nextCampStep(const std::vector<GameObject>& generals, int gold, int score) {
    if (int p = lowest(generals, staminaShare); p > 0 && gold >= kTreatPrice) {
        if (staminaShare(generals[p - 1]) < 80 || gold >= kPlentifulGold) return {CampStep::treat, p};
    }
    if (int p = lowest(generals, troopShare); p > 0 && gold >= kEnlistPrice + 20) {
        if (troopShare(generals[p - 1]) < 80 || gold >= kPlentifulGold) return {CampStep::enlist, p};
    }
    // The same limit as in campAction: a score of 450 gives 2 + 3 = 5, so a bot with four generals
    // may recruit and one with five may not.
    const bool room = static_cast<int>(generals.size()) < score / 200 + 3;
    if (room && !generals.empty() && gold >= kRecruitGold && gold >= kRecruitPrice) return {CampStep::recruit, 1};
    return {};
}

int generalToSend(const std::vector<GameObject>& generals) {
    int best = 0;
    for (size_t i = 0; i < generals.size(); ++i)
        if (fitToFight(generals[i]) && (best == 0 || generals[i].stamina() > generals[best - 1].stamina()))
            best = static_cast<int>(i) + 1;
    return best;
}

int skillToChoose(const GameObject& mine, const std::vector<GameObject>& offered, Random& random) {
    std::vector<int> usable;
    for (size_t i = 0; i < offered.size(); ++i)
        if (mayUse(mine, offered[i])) usable.push_back(static_cast<int>(i) + 1);
    if (usable.empty()) return 1;
    if (random.between(1, 4) == 1) return usable[static_cast<size_t>(random.between(0, static_cast<int>(usable.size()) - 1))];
    // Only a strictly higher value replaces the best, so equal skills go to the earliest on offer.
    int best = usable.front();
    for (int i : usable)
        if (attackPoints(mine, offered[static_cast<size_t>(i - 1)]) > attackPoints(mine, offered[static_cast<size_t>(best - 1)]))
            best = i;
    return best;
}

bool shouldFlee(const GameObject& mine) { return mine.number() > 0 && staminaShare(mine) < 25; }

}  // namespace sanguo::bot
