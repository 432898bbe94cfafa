// Skill effects, their decay and the limits they put on the skill choice.

#include "battle/effects.h"

#include <algorithm>

namespace sanguo {

namespace {

// "加" + value for a positive modifier, "减" + its absolute value for a negative one.
std::string signedAmount(int value) {
    // Zero would come out as 减0, so skillChoiceItem calls this only for a modifier that is not 0.
    // Examples: 3 gives 加3, -3 gives 减3.
    return (value > 0 ? "加" : "减") + std::to_string(value > 0 ? value : -value);
}

// Moves one step per call and stays at 0 once there: 3 gives 2, -3 gives -2. Both signs of a
// modifier therefore fade at the same pace in beginTurn.
int towardZero(int value) { return value > 0 ? value - 1 : value < 0 ? value + 1 : 0; }

}  // namespace

// The sentences carry no subject of their own, so the order of calls decides which one bears the
// name. Text that reached the report by another route, as in harmNeighbours, also suppresses the
// name.
void addSentence(std::string& report, const GameObject& general, std::string_view sentence) {
    if (report.empty()) report += general.name();
    report += sentence;
}

// A rate of 0 succeeds without drawing a random number. Otherwise the rate is the top of the roll,
// not a percentage: with 50 the rolls 25 to 50 succeed, and a rate from 1 to 24 cannot reach 25 at
// all.
bool successRoll(const GameObject& skill, Random& random) {
    return skill.successRate() == 0 || random.between(1, skill.successRate()) >= 25;
}

void applyOwnEffects(GameObject& general, const GameObject& skill, std::string& report) {
    if (skill.maxRecovery() >= 1 && general.stamina() < general.maxStamina()) {
        // Uses the stratagem bonus held before this skill, because the skill's own bonus is set
        // further down. With maxRecovery 30, bonus 5 and strategy 80 this gives 35 * 80 / 100 =
        // 28; a general at 90 of 100 stamina then gets only 10.
        int recovery = (skill.maxRecovery() + general.stratagemBonus()) * general.strategy() / 100;
        recovery = std::min(recovery, general.maxStamina() - general.stamina());
        general.setStamina(general.stamina() + recovery);
        addSentence(report, general, "的体力恢复了" + std::to_string(recovery) + "点。");
    }
    // The sign of a skill's modifier decides whom it touches: positive values work here on the
    // user, negative ones in applyInflictedEffects on the other side. A new value overwrites the
    // old, so a weaker bonus can replace a stronger one, and any bonus wipes out a penalty.
    if (skill.forceBonus() > 0) {
        general.setForceBonus(skill.forceBonus());
        addSentence(report, general, "提升了自己的攻击力！");
    }
    if (skill.stratagemBonus() > 0) {
        general.setStratagemBonus(skill.stratagemBonus());
        addSentence(report, general, "提升了自己的计策威力！");
    }
    if (skill.moraleBonus() > 0) {
        general.setMoraleBonus(skill.moraleBonus());
        addSentence(report, general, "提升了兵卒的士气！");
    }
}

void applyInflictedEffects(GameObject& general, const GameObject& enemySkill, std::string& report) {
    if (enemySkill.forceBonus() < 0) {
        general.setForceBonus(enemySkill.forceBonus());
        addSentence(report, general, "攻击力受到了压制！");
    }
    if (enemySkill.stratagemBonus() < 0) {
        general.setStratagemBonus(enemySkill.stratagemBonus());
        addSentence(report, general, "计策威力受到了压制！");
    }
    if (enemySkill.moraleBonus() < 0) {
        general.setMoraleBonus(enemySkill.moraleBonus());
        addSentence(report, general, "兵卒的士气受到了压制！");
    }
    // The counter is set, not added to, so repeated paralysis does not pile up. The next beginTurn
    // already takes one off: a 2 becomes 1, and a 1 is gone.
    if (enemySkill.paralysis() > 0) {
        general.setParalysis(enemySkill.paralysis());
        addSentence(report, general, "行动能力受到了限制！");
    }
    if (enemySkill.confusion() > 0) {
        general.setConfusion(enemySkill.confusion());
        addSentence(report, general, "手下的兵卒陷入了混乱状态！");
    }
}

int snatchGold(const GameObject& general, const GameObject& skill, int enemyAttack, int& gold, std::string& report) {
    if (skill.goldSnatch() <= 0) return 0;
    // Integer division drops the fraction: goldSnatch 30 against an attack of 250 takes 75. Gold
    // is changed in place, and the return value only tells the caller by how much.
    const int taken = skill.goldSnatch() * enemyAttack / 100;
    gold += taken;
    addSentence(report, general, "抢到了" + std::to_string(taken) + "两黄金！");
    return taken;
}

int loseGold(const GameObject& general, const GameObject& enemySkill, int myAttack, int& gold, std::string& report) {
    if (enemySkill.goldSnatch() <= 0) return 0;
    // Kept because the clamp can make the real loss smaller than the computed one. With 50 gold,
    // goldSnatch 40 and attack 200 the claim is 80, gold ends at 0 and the result is -50.
    const int before = gold;
    gold = std::max(0, gold - enemySkill.goldSnatch() * myAttack / 100);
    addSentence(report, general, "被敌军抢去了一些黄金！");
    return gold - before;
}

std::string nemesisKillSentence(const GameObject& general, const GameObject& enemyGeneral) {
    return general.name() + "遇上了他的克星" + enemyGeneral.name() + "，不幸惨遭毒手！";
}

std::string nemesisStrikeSentence(const GameObject& general, const GameObject& enemyGeneral) {
    return general.name() + "正是" + enemyGeneral.name() + "的克星，一招便将" + enemyGeneral.name() +
           "立斩于马下！";
}

void harmNeighbours(std::vector<GameObject>& myGenerals, int activeGeneralIndex, int area, int troopLoss,
                    Random& random, std::string& report) {
    const int size = static_cast<int>(myGenerals.size());
    auto harm = [&](int position) {
        GameObject& neighbour = myGenerals[static_cast<size_t>(position - 1)];
        report += neighbour.name() + "的部队受到了牵连！";
        // The loss arrives as a negative number and is added. The random part gives back up to a
        // fiftieth of it: for -500 a neighbour with 800 troops keeps 300 to 310, and one with 300
        // ends at 0.
        const int troops = neighbour.troops() + troopLoss + random.between(0, -troopLoss / 50);
        neighbour.setTroops(std::max(0, troops));
    };
    for (int i = 1; i <= area; ++i) {
        // Positions beyond either end of the list are skipped, so a general at the edge has
        // neighbours on one side only. Going outward, the one before comes ahead of the one after,
        // which fixes the order of both sentences and random draws.
        if (activeGeneralIndex - i >= 1 && activeGeneralIndex - i <= size) harm(activeGeneralIndex - i);
        if (activeGeneralIndex + i >= 1 && activeGeneralIndex + i <= size) harm(activeGeneralIndex + i);
    }
}

void beginTurn(GameObject& general) {
    general.setActionsLeft(3);
    general.setForceBonus(towardZero(general.forceBonus()));
    general.setStratagemBonus(towardZero(general.stratagemBonus()));
    general.setMoraleBonus(towardZero(general.moraleBonus()));
    if (general.paralysis() > 0) general.setParalysis(general.paralysis() - 1);
    if (general.confusion() >= 1) general.setConfusion(general.confusion() - 1);
}

bool mayUse(const GameObject& general, const GameObject& skill) {
    if (skill.requiredStamina() > general.stamina()) return false;
    if (skill.category() == kTroop && general.troops() < 10) return false;
    // Paralysis and confusion add up: this line leaves troop skills and light strikes, and the
    // next takes the troop skills away. A general under both can use only light strikes outside
    // the troop category.
    if (general.paralysis() > 0 && skill.category() != kTroop && skill.series() != kLightStrikeSeries) return false;
    if (skill.category() == kTroop && general.confusion() > 0) return false;
    return true;
}

std::string skillChoiceHeader(const GameObject& general) {
    return general.name() + (general.paralysis() > 0 ? "，麻蔽" : "") + "，目前体力" +
           std::to_string(general.stamina()) + "，带兵" + std::to_string(general.troops()) +
           "，请选择本回合使用的技能：";
}

std::string skillChoiceItem(int position, const GameObject& skill, const GameObject& general) {
    std::string item = std::to_string(position) + "、" + skill.name();
    // Only the modifier that matters to the skill's category is shown, so a duel skill never
    // mentions morale. A duel skill in position 2 with force bonus 3 reads as 2、, its name, then
    // ，武力加3.
    if (skill.category() == kDuel && general.forceBonus() != 0) item += "，武力" + signedAmount(general.forceBonus());
    if (skill.category() == kStratagem && general.stratagemBonus() != 0)
        item += "，计策威力" + signedAmount(general.stratagemBonus());
    if (skill.category() == kTroop && general.moraleBonus() != 0) item += "，士气" + signedAmount(general.moraleBonus());
    if (skill.category() == kTroop && general.confusion() > 0) item += "，混乱中";
    return item;
}

// Drops at once what beginTurn would wear down step by step. Stamina, troops, roundStatus and
// actionsLeft keep their values.
void clearBattleEffects(GameObject& general) {
    general.setParalysis(0);
    general.setConfusion(0);
    general.setForceBonus(0);
    general.setStratagemBonus(0);
    general.setMoraleBonus(0);
}

}  // namespace sanguo
