#include "data/roster.h"

#include <array>
#include <string>

#include "data/roster_rows.h"

namespace sanguo {

namespace {

constexpr std::array<std::string_view, kFactionCount + 1> kFactionNames = {
    "", "魏国", "蜀国", "吴国", "群雄", "边塞", "西晋", "山野", "汉朝"};

// The row's own values, set in the roster's fixed property order.
GameObject fillRow(const RosterRow& row) {
    GameObject g;
    g.setName(std::string(row.name));
    g.setVoice(row.voice);
    g.setDescription(std::string(row.description));
    if (row.moveVariant != 0) g.setMoveVariant(row.moveVariant);
    g.setGrade(row.grade);
    g.setRank(row.rank);
    g.setFaction(row.faction);
    if (row.nemesis != 0) g.setNemesis(row.nemesis);
    g.setMaxStamina(row.maxStamina);
    g.setKnowledge(row.knowledge);
    g.setForce(row.force);
    g.setStrategy(row.strategy);
    g.setLoyalty(row.loyalty);
    g.setPrestige(row.prestige);
    g.setMaxTroops(row.maxTroops);
    g.setSpeed(row.speed);
    g.setSkillCount(row.skillCount);
    for (std::int16_t special : row.specialSkills) {
        if (special == 0) break;
        g.insertSpecialSkill(special, 0);
    }
    return g;
}

// Start-up figures: full stamina and troops, the voice's five sound slots and
// the footsteps.
void derive(GameObject& g, int number) {
    g.setNumber(number);
    g.setStamina(g.maxStamina());
    g.setTroops(g.maxTroops() * 100);
    const int v = g.voice();
    const std::string p = "p" + std::to_string(v);
    g.setHeySound(5 * v - 4);
    g.setHeySoundName(p + "_hey");
    g.setShoutSound(5 * v - 3);
    g.setShoutSoundName(p + "_shout");
    g.setRoarSound(5 * v - 2);
    g.setRoarSoundName(p + "_roar");
    g.setYellSound(5 * v - 1);
    g.setYellSoundName(p + "_yell");
    g.setDieSound(5 * v);
    g.setDieSoundName(p + "_die");
    g.setMoveSound(91 + g.moveVariant());
    g.setMoveSoundName("move" + std::to_string(g.moveVariant() + 1));
}

}  // namespace

std::vector<GameObject> buildGeneralRoster() {
    std::vector<GameObject> roster;
    roster.reserve(kRosterRowCount);
    for (std::size_t i = 0; i < kRosterRowCount; ++i) roster.push_back(fillRow(kRosterRows[i]));
    for (std::size_t i = 0; i < roster.size(); ++i) derive(roster[i], static_cast<int>(i) + 1);
    return roster;
}

const std::array<std::string_view, kFactionCount + 1>& factionNames() { return kFactionNames; }

std::string_view factionName(int faction) {
    if (faction < 1 || faction > kFactionCount) return {};
    return kFactionNames[static_cast<std::size_t>(faction)];
}

bool skillAllowed(const GameObject& general, const GameObject& skill) {
    return skill.requiredStamina() <= general.maxStamina() &&
           skill.requiredKnowledge() <= general.knowledge() &&
           skill.requiredForce() <= general.force() &&
           skill.requiredSpeed() <= general.speed() &&
           skill.requiredPrestige() <= general.prestige();
}

int allowedSkillCount(const GameObject& general, const std::vector<GameObject>& skillTable) {
    int count = 0;
    for (const GameObject& skill : skillTable) {
        if (skillAllowed(general, skill)) ++count;
    }
    return count;
}

}  // namespace sanguo
