#include "server/rules.h"

#include <algorithm>

#include "server/server_state.h"

namespace sanguo {

int desertionFine(const RegistryEntry& deserter, const GameObject* g) {
    int fine = 300;
    if (g) fine = (g->maxStamina() + g->knowledge() + g->maxTroops() + g->force() + g->strategy() + 10 * g->skillCount()) / 2;
    fine = std::min(fine, deserter.gold);
    return std::max(fine, 0);
}

int findFreeGeneral(const std::vector<GameObject>& roster, Random& random, FreeGeneralSearch search) {
    const int size = static_cast<int>(roster.size());
    if (size == 0) return 0;
    random.reseed();
    for (int attempt = 1; attempt <= search.tries + 1; ++attempt) {
        const int r = random.between(1, size);
        const GameObject& g = roster[static_cast<size_t>(r - 1)];
        if (g.owner() > 0 || g.stamina() <= 0 || attempt < (g.grade() - 1) * 20) continue;
        if (search.wellKnownFirst && g.prestige() < 70 - attempt) continue;
        return r;
    }
    return 0;
}

std::string applyEngagementResult(ServerState& state, std::int64_t v, int loser, int winner, bool winnerStillStands) {
    const std::string& loserName = state.playerRegistry.entry(loser).nickname;
    const std::string& winnerName = state.playerRegistry.entry(winner).nickname;
    std::string line = winnerName + "胜了" + loserName + "一阵。";
    if (v == 0) return line + loserName + "鸣金收兵。";
    if (v < 0) {
        GameObject& fallen = state.general(static_cast<int>(-v));
        fallen.setOwner(0);
        fallen.setStamina(0);
        return line + fallen.name() + "阵亡。";
    }
    GameObject& captured = state.general(static_cast<int>(v));
    captured.setOwner(winnerStillStands ? winner : 0);
    captured.setStamina(1);
    captured.setTroops(0);
    if (!winnerStillStands) return winnerName + "与" + loserName + "两败俱伤，" + captured.name() + "趁乱脱身。";
    return line + captured.name() + "归降了" + winnerName + "。";
}

void reportGeneral(GameObject& general, std::int32_t stamina, std::int32_t troops) {
    general.setStamina(stamina);
    general.setTroops(troops);
    if (stamina <= 0) general.setOwner(0);
}

}  // namespace sanguo
