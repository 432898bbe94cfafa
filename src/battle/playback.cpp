// The schedule of a round's playback.

#include "battle/playback.h"

#include <map>
#include <utility>

namespace sanguo {

namespace {

struct SoundRef {
    SoundTable table;
    int slot;
    bool operator<(const SoundRef& o) const { return std::pair(table, slot) < std::pair(o.table, o.slot); }
};

// Hit sound of a blow that lands, by the striking skill's series.
int landedHit(int series) {
    switch (series) {
        case kLightStrikeSeries: return 1;
        case kHeavyStrikeSeries: return 2;
        case kAllOutSeries: return 3;
        default: return 4;
    }
}

// Hit sound of two duel blows that cancel out.
int clashHit(int mySeries, int theirSeries) {
    if (mySeries != theirSeries) return 9;
    switch (mySeries) {
        case kLightStrikeSeries: return 6;
        case kHeavyStrikeSeries: return 7;
        case kAllOutSeries: return 8;
        default: return 9;
    }
}

// Builds the schedule and follows the pan of every sound it places.
class Schedule {
public:
    void play(int step, SoundRef s, int pan) { add(step, SoundAction::play, s, pan); }
    void setPan(int step, SoundRef s, int pan) { add(step, SoundAction::setPan, s, pan); }
    // Where a sound is now: its last pan in the schedule (0 for a sound not placed yet).
    int at(SoundRef s) const {
        auto it = pans_.find(s);
        return it == pans_.end() ? 0 : it->second;
    }
    std::vector<SoundOp> ops;

private:
    void add(int step, SoundAction action, SoundRef s, int pan) {
        ops.push_back({step, action, s.table, s.slot, pan});
        pans_[s] = pan;
    }
    std::map<SoundRef, int> pans_;
};

// One side of the scene: its general, its skill and its three tables.
struct Side {
    const GameObject& general;
    const GameObject& skill;
    SoundTable voice, skills, hits;
    SoundRef move() const { return {voice, general.moveSound()}; }
    // A duel skill travels with the general's footsteps; any other skill with its own sound.
    SoundRef travelling() const {
        return skill.category() == kDuel ? move() : SoundRef{skills, skill.moveSound()};
    }
};

void enter(Schedule& s, int step, const Side& side, int pan) {
    s.play(step, {side.voice, side.general.heySound()}, pan);
    s.setPan(step, side.move(), pan);
    s.play(step, side.travelling(), pan);
}

// Step 38: the cry of a heavy or all-out strike, then the impact unless the skill lost the
// exchange (a duel or support skill always lands its impact).
void strike(Schedule& s, const Side& side, int losingExchange, int exchangeResult) {
    const int series = side.skill.series();
    if (series == kHeavyStrikeSeries) s.play(38, {side.voice, side.general.shoutSound()}, s.at(side.move()));
    if (series == kAllOutSeries) s.play(38, {side.voice, side.general.roarSound()}, s.at(side.move()));
    if (side.skill.category() == kDuel || series == kSupportSeries || exchangeResult != losingExchange)
        s.play(38, {side.skills, side.skill.heySound()}, s.at(side.travelling()));
}

// Step 50: a hard hit makes the general yell, a fall makes him die.
void cry(Schedule& s, const Side& side) {
    if (side.general.roundStatus() == kStatusHardHit)
        s.play(50, {side.voice, side.general.yellSound()}, s.at(side.move()));
    else if (side.general.roundStatus() == kStatusDown)
        s.play(50, {side.voice, side.general.dieSound()}, s.at(side.move()));
}

}  // namespace

std::vector<SoundOp> roundPlayback(const BattleState& b) {
    const Side mine{b.myGeneral, b.mySkill, SoundTable::nearVoice, SoundTable::nearSkill, SoundTable::nearHit};
    const Side theirs{b.enemyGeneral, b.enemySkill, SoundTable::farVoice, SoundTable::farSkill, SoundTable::farHit};
    Schedule s;
    for (int step = 0; step <= kPlaybackLastStep; ++step) {
        if (step == 0) enter(s, step, mine, kPanLeft);
        if (step == 1) enter(s, step, theirs, kPanRight);
        if (step >= 2 && step <= b.mySkill.roundTravel())
            s.setPan(step, mine.travelling(), step * kTravelPerStep + kPanLeft);
        if (step >= 1 && step <= b.enemySkill.roundTravel())
            s.setPan(step, theirs.travelling(), kPanRight - step * kTravelPerStep);
        if (step == 38) {
            strike(s, mine, -1, b.exchangeResult);
            strike(s, theirs, 1, b.exchangeResult);
        }
        if (step == 46) {
            const bool myDuel = b.mySkill.category() == kDuel;
            const bool theirDuel = b.enemySkill.category() == kDuel;
            if (b.lastStaminaChange > 0 && myDuel)
                s.play(step, {SoundTable::nearHit, landedHit(b.mySkill.series())}, s.at(theirs.move()));
            if (b.lastStaminaChange < 0 && theirDuel)
                s.play(step, {SoundTable::farHit, landedHit(b.enemySkill.series())}, s.at(mine.move()));
            if (b.lastStaminaChange == 0 && myDuel && theirDuel)
                s.play(step, {SoundTable::nearHit, clashHit(b.mySkill.series(), b.enemySkill.series())},
                       (s.at(mine.move()) + s.at(theirs.move())) / 2);
        }
        if (step == 50) {
            cry(s, mine);
            cry(s, theirs);
        }
    }
    return s.ops;
}

std::vector<SoundOp> playbackStep(const std::vector<SoundOp>& schedule, int step) {
    std::vector<SoundOp> ops;
    for (const SoundOp& op : schedule)
        if (op.step == step) ops.push_back(op);
    return ops;
}

void perform(const SoundOp& op, const SoundTables& tables, Sound& sound) {
    if (op.action == SoundAction::play)
        tables.play(sound, op.table, op.slot, op.pan);
    else
        tables.setPan(sound, op.table, op.slot, op.pan);
}

}  // namespace sanguo
