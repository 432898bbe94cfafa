#pragma once
// GameObject: the one record for generals, ordinary skills, special skills and
// their battle copies. Some storage slots carry two names, one for generals and
// one for skills (a general's force is a skill's damage). Copying is deep.

#include <cstdint>
#include <string>
#include <vector>

namespace sanguo {

class GameObject {
public:
#define SANGUO_INT(slot, getter, setter) \
    std::int32_t getter() const { return slot; } \
    void setter(std::int32_t value) { slot = value; }
#define SANGUO_TEXT(slot, getter, setter) \
    const std::string& getter() const { return slot; } \
    void setter(std::string value) { slot = std::move(value); }
#define SANGUO_ENCODED(slot, getter, setter) \
    std::int32_t getter() const { return decode(slot); } \
    void setter(std::int32_t value) { slot = encode(value); }

    // Identity
    SANGUO_TEXT(name_, name, setName)
    SANGUO_INT(number_, number, setNumber)
    SANGUO_TEXT(description_, description, setDescription)
    SANGUO_INT(voice_, voice, setVoice)
    SANGUO_INT(voice_, tableKind, setTableKind)

    // A general's attributes, and the skill properties sharing their slots
    SANGUO_INT(faction_, faction, setFaction)
    SANGUO_ENCODED(rank_, rank, setRank)
    SANGUO_INT(grade_, grade, setGrade)
    SANGUO_INT(grade_, availability, setAvailability)
    SANGUO_INT(maxStamina_, maxStamina, setMaxStamina)
    SANGUO_INT(maxStamina_, requiredStamina, setRequiredStamina)
    SANGUO_ENCODED(stamina_, stamina, setStamina)
    SANGUO_INT(maxTroops_, maxTroops, setMaxTroops)
    SANGUO_INT(maxTroops_, requiredForce, setRequiredForce)
    SANGUO_ENCODED(troops_, troops, setTroops)
    SANGUO_INT(force_, force, setForce)
    SANGUO_INT(force_, damage, setDamage)
    SANGUO_INT(strategy_, strategy, setStrategy)
    SANGUO_INT(strategy_, stratagemDamage, setStratagemDamage)
    SANGUO_INT(knowledge_, knowledge, setKnowledge)
    SANGUO_INT(knowledge_, requiredKnowledge, setRequiredKnowledge)
    SANGUO_INT(speed_, speed, setSpeed)
    SANGUO_INT(speed_, requiredSpeed, setRequiredSpeed)
    SANGUO_INT(loyalty_, loyalty, setLoyalty)
    SANGUO_INT(prestige_, prestige, setPrestige)
    SANGUO_INT(prestige_, requiredPrestige, setRequiredPrestige)
    SANGUO_INT(skillCount_, skillCount, setSkillCount)
    SANGUO_INT(nemesis_, nemesis, setNemesis)
    SANGUO_INT(nemesis_, counterSeries, setCounterSeries)
    SANGUO_INT(moveVariant_, moveVariant, setMoveVariant)
    SANGUO_INT(owner_, owner, setOwner)

    // Sound slots: a general's voice and footsteps, a skill's travelling and impact sounds
    SANGUO_INT(heySound_, heySound, setHeySound)
    SANGUO_TEXT(heySoundName_, heySoundName, setHeySoundName)
    SANGUO_INT(shoutSound_, shoutSound, setShoutSound)
    SANGUO_TEXT(shoutSoundName_, shoutSoundName, setShoutSoundName)
    SANGUO_INT(roarSound_, roarSound, setRoarSound)
    SANGUO_TEXT(roarSoundName_, roarSoundName, setRoarSoundName)
    SANGUO_INT(yellSound_, yellSound, setYellSound)
    SANGUO_TEXT(yellSoundName_, yellSoundName, setYellSoundName)
    SANGUO_INT(dieSound_, dieSound, setDieSound)
    SANGUO_TEXT(dieSoundName_, dieSoundName, setDieSoundName)
    SANGUO_INT(moveSound_, moveSound, setMoveSound)
    SANGUO_TEXT(moveSoundName_, moveSoundName, setMoveSoundName)

    // Battle state of a general in the field; the same modifiers are a skill's effects
    SANGUO_INT(actionsLeft_, actionsLeft, setActionsLeft)
    SANGUO_INT(roundStatus_, roundStatus, setRoundStatus)
    SANGUO_INT(forceBonus_, forceBonus, setForceBonus)
    SANGUO_INT(stratagemBonus_, stratagemBonus, setStratagemBonus)
    SANGUO_INT(moraleBonus_, moraleBonus, setMoraleBonus)
    SANGUO_INT(paralysis_, paralysis, setParalysis)
    SANGUO_INT(confusion_, confusion, setConfusion)

    // Skill attributes
    SANGUO_INT(category_, category, setCategory)
    SANGUO_INT(series_, series, setSeries)
    SANGUO_INT(maxRecovery_, maxRecovery, setMaxRecovery)
    SANGUO_INT(area_, area, setArea)
    SANGUO_INT(goldSnatch_, goldSnatch, setGoldSnatch)
    SANGUO_INT(successRate_, successRate, setSuccessRate)
    SANGUO_INT(travelSteps_, travelSteps, setTravelSteps)
    SANGUO_INT(roundTravel_, roundTravel, setRoundTravel)

#undef SANGUO_INT
#undef SANGUO_TEXT
#undef SANGUO_ENCODED

    // The special skills a general owns, numbers into specialSkillTable.
    // Element access is 1-based; an index below 1 means 1.
    std::int32_t specialSkill(int index) const;
    void setSpecialSkill(std::int32_t value, int index);
    // Position 0 appends; 1..count+1 inserts there; any other position does nothing.
    void insertSpecialSkill(std::int32_t value, int position);
    int specialSkillCount() const { return static_cast<int>(specialSkills_.size()); }
    const std::vector<std::int32_t>& specialSkills() const { return specialSkills_; }

private:
    // rank, stamina and troops are kept scrambled in memory and read back exactly.
    static constexpr std::uint32_t kScramble = 0x5A3C96E1u;
    static constexpr std::uint32_t encode(std::int32_t value) {
        std::uint32_t v = static_cast<std::uint32_t>(value) ^ kScramble;
        return (v << 7) | (v >> 25);
    }
    static constexpr std::int32_t decode(std::uint32_t stored) {
        std::uint32_t v = (stored >> 7) | (stored << 25);
        return static_cast<std::int32_t>(v ^ kScramble);
    }

    std::string name_;
    std::int32_t number_ = 0;
    std::string description_;
    std::int32_t voice_ = 0;

    std::int32_t faction_ = 0;
    std::uint32_t rank_ = encode(0);
    std::int32_t grade_ = 0;
    std::int32_t maxStamina_ = 0;
    std::uint32_t stamina_ = encode(0);
    std::int32_t maxTroops_ = 0;
    std::uint32_t troops_ = encode(0);
    std::int32_t force_ = 0;
    std::int32_t strategy_ = 0;
    std::int32_t knowledge_ = 0;
    std::int32_t speed_ = 0;
    std::int32_t loyalty_ = 0;
    std::int32_t prestige_ = 0;
    std::int32_t skillCount_ = 0;
    std::int32_t nemesis_ = 0;
    std::vector<std::int32_t> specialSkills_;
    std::int32_t moveVariant_ = 0;
    std::int32_t owner_ = 0;

    std::int32_t heySound_ = 0;
    std::string heySoundName_;
    std::int32_t shoutSound_ = 0;
    std::string shoutSoundName_;
    std::int32_t roarSound_ = 0;
    std::string roarSoundName_;
    std::int32_t yellSound_ = 0;
    std::string yellSoundName_;
    std::int32_t dieSound_ = 0;
    std::string dieSoundName_;
    std::int32_t moveSound_ = 0;
    std::string moveSoundName_;

    std::int32_t actionsLeft_ = 0;
    std::int32_t roundStatus_ = 0;
    std::int32_t forceBonus_ = 0;
    std::int32_t stratagemBonus_ = 0;
    std::int32_t moraleBonus_ = 0;
    std::int32_t paralysis_ = 0;
    std::int32_t confusion_ = 0;

    std::int32_t category_ = 0;
    std::int32_t series_ = 0;
    std::int32_t maxRecovery_ = 0;
    std::int32_t area_ = 0;
    std::int32_t goldSnatch_ = 0;
    std::int32_t successRate_ = 0;
    std::int32_t travelSteps_ = 0;
    std::int32_t roundTravel_ = 0;
};

}  // namespace sanguo
