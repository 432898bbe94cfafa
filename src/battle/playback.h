#pragma once
// The round's playback as a schedule of sound operations: the local general's
// voice and attack start on the left, the opponent's on the right, the travelling
// sounds move 400 pan units per 80 ms step, cries and impacts sound where the
// travelling sounds are, the blow lands with a hit sound, and at step 80 the
// engagement is checked (the flow's end-of-round check).

#include <vector>

#include "audio/sound_tables.h"
#include "battle/battle_state.h"

namespace sanguo {

inline constexpr int kPlaybackLastStep = 80;
inline constexpr int kTravelPerStep = 400;

enum class SoundAction { play, setPan };

struct SoundOp {
    int step = 0;
    SoundAction action = SoundAction::play;
    SoundTable table = SoundTable::nearVoice;
    int slot = 0;
    int pan = 0;
    bool operator==(const SoundOp&) const = default;
};

// Every operation of the round's playback, steps 0 to 80 in order, from the state the
// round's resolution left (both skills with their roundTravel, exchangeResult,
// lastStaminaChange, both generals' roundStatus). A sound played at another sound gets
// the pan that sound has at that moment of the schedule.
std::vector<SoundOp> roundPlayback(const BattleState& battle);

// The operations of one step (none past step 80).
std::vector<SoundOp> playbackStep(const std::vector<SoundOp>& schedule, int step);

// Carries one operation out through the Sound port.
void perform(const SoundOp& op, const SoundTables& tables, Sound& sound);

}  // namespace sanguo
