// The skill arrangement, attack points, the exchange and the resolution of a round.

#include "battle/round.h"

#include <algorithm>

#include "battle/effects.h"
#include "data/roster.h"
#include "data/skill_tables.h"

namespace sanguo {

// Holds the rules of a round: drawing the skill list, valuing a skill, deciding the exchange and
// settling its cost. chooseSkill takes a pick from battleSkills and stores it with its
// attackPoints figure; resolveRound needs both skills and both figures in place, turns them into
// an exchange through exchangeOf, books the local losses and zeroes the figures. Lookups go
// through find, which takes 1-based numbers and gives null for another table kind or a number out
// of range. Its pointer leads into the table itself, so it holds only while that table is
// unchanged.
const GameObject* SkillTables::find(std::int64_t tableKind, std::int64_t number) const {
    const std::vector<GameObject>* table = tableKind == 1 ? &ordinary : tableKind == 2 ? &special : nullptr;
    if (!table || number < 1 || number > static_cast<std::int64_t>(table->size())) return nullptr;
    return &(*table)[static_cast<size_t>(number - 1)];
}

std::vector<GameObject> arrangeSkills(const GameObject& general, const SkillTables& tables, Random& random) {
    random.reseed();
    std::vector<GameObject> arranged;
    // The pool is a copy, so drawn skills can be erased from it without touching the tables.
    std::vector<GameObject> pool = tables.ordinary;
    for (int k = 1; k <= general.skillCount() && !pool.empty(); ++k) {
        size_t pick = 0;
        if (k > 1) {
            // The loop below redraws until it hits an allowed skill; without this test it would
            // never end once none is left.
            const bool anyLeft = std::any_of(pool.begin(), pool.end(),
                                             [&](const GameObject& s) { return skillAllowed(general, s); });
            if (!anyLeft) break;
            do {
                pick = static_cast<size_t>(random.between(1, static_cast<int>(pool.size())) - 1);
            } while (!skillAllowed(general, pool[pick]));
        }
        // Inserting before the first higher number keeps the list sorted. The skill must be copied
        // in before the pool drops it.
        auto at = std::find_if(arranged.begin(), arranged.end(),
                               [&](const GameObject& s) { return s.number() > pool[pick].number(); });
        arranged.insert(at, pool[pick]);
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    for (std::int32_t number : general.specialSkills()) {
        const GameObject* special = tables.find(2, number);
        if (!special) continue;
        const int availability = special->availability();
        // At availability 100 the draws 26 to 100 let the skill in, 75 values of 100; at 25 or
        // less it cannot join. Below 1 no draw is made.
        if (availability >= 1 && random.between(1, availability) > 25) arranged.push_back(*special);
    }
    return arranged;
}

int attackPoints(const GameObject& general, const GameObject& skill) {
    switch (skill.category()) {
        // Multiplying before dividing truncates just once: stamina 80, force 70, damage 15 and no
        // bonus give 150 * 15 / 20 = 112.
        case kDuel: return (general.stamina() + general.force()) * (skill.damage() + general.forceBonus()) / 20;
        case kStratagem:
            // A stratagem without a damage figure is worth 0 even when the general carries a
            // stratagemBonus.
            if (skill.stratagemDamage() <= 0) return 0;
            return general.strategy() * (skill.stratagemDamage() + general.stratagemBonus()) / 10;
        case kTroop: return general.troops() * (skill.damage() + general.moraleBonus()) / 1000;
        default: return 0;
    }
}

bool dominates(const GameObject& x, int a, const GameObject& y, int b) {
    // A skill cannot override one of the series that counters it, whatever the cases below say.
    if (x.counterSeries() == y.series()) return false;
    // The thresholds use integer division: against b = 104, b / 5 is 20, so a duel skill of 20
    // points already overrides a stratagem.
    return (x.series() != kSupportSeries && y.series() == kSupportSeries) ||
           (x.category() == kDuel && y.category() == kStratagem && y.series() != kCommanderSeries && a >= b / 5) ||
           (x.category() == kStratagem && y.category() == kTroop && x.counterSeries() != 0) ||
           (x.category() == kTroop && y.category() == kDuel && a >= b / 20) ||
           (x.series() == kCommanderSeries && y.category() == kDuel);
}

int exchangeOf(const GameObject& mine, int myAttack, const GameObject& theirs, int enemyAttack) {
    // Overriding is settled before the plain counters. counterSeries is the series a skill yields
    // to, so mine wins when its series is the one theirs yields to.
    if (dominates(mine, myAttack, theirs, enemyAttack)) return 1;
    if (dominates(theirs, enemyAttack, mine, myAttack)) return -1;
    if (mine.series() == theirs.counterSeries()) return 1;
    if (theirs.series() == mine.counterSeries()) return -1;
    return 0;
}

bool chooseSkill(BattleState& battle, int index) {
    if (index < 1 || index > static_cast<int>(battle.battleSkills.size())) return false;
    const GameObject& chosen = battle.battleSkills[static_cast<size_t>(index - 1)];
    if (!mayUse(battle.myGeneral, chosen)) return false;
    // chosen refers into battleSkills, so it is copied before the erase, which would leave the
    // reference on another element or past the end.
    battle.mySkill = chosen;
    if (index > 1) battle.battleSkills.erase(battle.battleSkills.begin() + (index - 1));
    battle.myAttack = attackPoints(battle.myGeneral, battle.mySkill);
    return true;
}

namespace {

std::string_view seriesName(int series) {
    if (series < 1 || series >= static_cast<int>(seriesNames().size())) return {};
    return seriesNames()[static_cast<size_t>(series)];
}

// The stamina a strike costs: half against a light strike, double against an all-out one,
// half again when the blow is a stratagem.
int strikeFigure(int baseDamage, const GameObject& receivingSkill, const GameObject& strikingSkill) {
    // A base of 30 costs 15 against a light strike and 60 against an all-out one. Division
    // truncates toward zero, so 1 or -1 can become 0; resolveRound raises that back to one point.
    int hit = receivingSkill.series() == kLightStrikeSeries ? baseDamage / 2
              : receivingSkill.series() == kAllOutSeries    ? baseDamage * 2
                                                            : baseDamage;
    if (strikingSkill.category() == kStratagem) hit /= 2;
    return hit;
}

std::string summaryText(const BattleState& b, const RoundResult& r) {
    const std::string& me = b.myGeneral.name();
    const std::string& foe = b.enemyGeneral.name();
    std::string text = me + "一招" + b.mySkill.name() + "对" + foe + "一招" + b.enemySkill.name() + "！\r\n";
    text += std::string(seriesName(b.mySkill.series())) + std::to_string(b.myAttack) + ":" +
            std::string(seriesName(b.enemySkill.series())) + std::to_string(b.enemyAttack) + "，结果：";
    // The exchange is tested too because a win over a troop skill leaves staminaHit at 0.
    if (r.staminaHit > 0 || r.exchange == 1) {
        text += foe + "损兵折将！\r\n" + r.effectReport + me + "损失了" + std::to_string(-r.troopLoss) + "名兵卒！";
    } else {
        text += r.effectReport + me + "损失了" + std::to_string(-r.staminaHit) + "点体力和" +
                std::to_string(-r.troopLoss) + "名兵卒！";
    }
    text += "\r\n第" + std::to_string(b.roundNumber) + "回合结束，" + me + "目前体力" +
            std::to_string(b.myGeneral.stamina()) + "，兵力" + std::to_string(b.myGeneral.troops()) + "人。";
    return text;
}

// Who was hit hard (more than a third of the stamina left) or brought down this round.
int roundStatusAfter(const GameObject& general, int loss) {
    if (general.stamina() <= 0) return kStatusDown;
    return loss > general.stamina() / 3 ? kStatusHardHit : kStatusNone;
}

}  // namespace

RoundResult resolveRound(BattleState& b, PlayerRecord& player, std::vector<GameObject>& myGenerals,
                         Random& random) {
    random.reseed();
    GameObject& me = b.myGeneral;
    GameObject& foe = b.enemyGeneral;
    GameObject& mine = b.mySkill;
    GameObject& theirs = b.enemySkill;
    // The opponent's losses are not booked here. He stands at full stamina, and a hit on him feeds
    // only his roundStatus: at 90 stamina, 31 points mark him as hard hit.
    foe.setStamina(foe.maxStamina());

    RoundResult r;
    r.exchange = exchangeOf(mine, b.myAttack, theirs, b.enemyAttack);
    // Truncation toward zero keeps both clients' figures mirrored: 57 against 100 in a drawn
    // exchange gives -4 here and 4 on the other side.
    r.baseDamage = r.exchange == 0  ? (b.myAttack - b.enemyAttack) / 10
                   : r.exchange > 0 ? b.myAttack / 10
                                    : -b.enemyAttack / 10;

    // This runs after the exchange is decided, so changes to the general cannot alter it, but they
    // do count for the caps on his losses.
    if (successRoll(mine, random)) applyOwnEffects(me, mine, r.effectReport);

    if (r.baseDamage > 0) {
        if (theirs.category() != kTroop) {
            r.staminaHit = strikeFigure(r.baseDamage, theirs, mine);
            if (r.staminaHit == 0) r.staminaHit = 1;
        }
        r.goldChange += snatchGold(me, mine, b.enemyAttack, player.gold, r.effectReport);
        if (r.staminaHit >= 1 && foe.nemesis() == me.number()) r.effectReport += nemesisStrikeSentence(me, foe);
    }
    if (r.baseDamage < 0) {
        r.goldChange += loseGold(me, theirs, b.myAttack, player.gold, r.effectReport);
        if (mine.category() == kTroop) {
            // A baseDamage of -5 costs 495 men plus 50 to 150 more.
            r.troopLoss = r.baseDamage * 99 - random.between(50, 150);
        } else {
            r.staminaHit = strikeFigure(r.baseDamage, mine, theirs);
            if (r.staminaHit == 0) r.staminaHit = -1;
            // Drawn even when the enemy skill is no stratagem and the value goes unused; drawing
            // it conditionally would shift the later draws of the round.
            const int extra = random.between(25, 75);
            r.troopLoss = theirs.category() == kStratagem ? r.baseDamage * 49 - extra : 0;
        }
        // The cap stops stamina at 0 and makes staminaHit the loss really taken, which the summary
        // and lastStaminaChange report.
        if (-r.staminaHit > me.stamina()) r.staminaHit = -me.stamina();
        me.setStamina(me.stamina() + r.staminaHit);
        if (r.staminaHit < 0 && me.nemesis() == foe.number()) {
            me.setStamina(0);
            r.effectReport += nemesisKillSentence(me, foe);
        }
    }
    // Neighbours are harmed by the loss before it is capped at the general's own troops.
    if (r.troopLoss < 0 && theirs.area() >= 1)
        harmNeighbours(myGenerals, b.activeGeneralIndex, theirs.area(), r.troopLoss, random, r.effectReport);
    // A troop skill that has cost no men so far still costs some: an enemyAttack of 230 takes 23
    // to 32. Placed after harmNeighbours, this loss does not spread.
    if (r.troopLoss == 0 && mine.category() == kTroop) r.troopLoss = (-b.enemyAttack / 10) - random.between(0, 9);
    if (-r.troopLoss > me.troops()) r.troopLoss = -me.troops();
    me.setTroops(me.troops() + r.troopLoss);

    if (r.exchange <= 0 && successRoll(theirs, random)) applyInflictedEffects(me, theirs, r.effectReport);

    mine.setRoundTravel(mine.travelSteps());
    theirs.setRoundTravel(theirs.travelSteps());
    if (mine.series() != kArcherSeries && r.exchange == 1) {
        // The winning skill covers the steps the other leaves of 49: against travelSteps of 20 it
        // travels 29. A stratagem counts as 0, and a winning archer skill keeps its own travel.
        mine.setRoundTravel(49 - (theirs.category() == kStratagem ? 0 : theirs.travelSteps()));
    } else if (theirs.series() != kArcherSeries && r.exchange == -1) {
        theirs.setRoundTravel(49 - (mine.category() == kStratagem ? 0 : mine.travelSteps()));
    }
    b.exchangeResult = r.exchange;

    // The round summary.
    b.roundNumber += 1;
    r.summary = summaryText(b, r);
    me.setRoundStatus(kStatusNone);
    foe.setRoundStatus(kStatusNone);
    b.lastStaminaChange = r.staminaHit;
    if (r.staminaHit < 0) {
        me.setRoundStatus(roundStatusAfter(me, -r.staminaHit));
    } else {
        foe.setRoundStatus(roundStatusAfter(foe, r.staminaHit));
    }
    b.myAttack = 0;
    b.enemyAttack = 0;
    return r;
}

}  // namespace sanguo
