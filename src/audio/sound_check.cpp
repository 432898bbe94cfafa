#include "audio/sound_check.h"

#include <array>

namespace sanguo {

namespace {

using T = SoundTable;

// Voice 1's sounds in the voice tables (hey, shout, roar, yell, die in slots
// 1..5; the far table's hey of voice 1 in slot 6); hit 2 is a heavy strike's,
// hit 9 two blows that cancel out; skill slot 1 is the first skill's travelling sound.
const std::array kRows = std::to_array<SoundCheckRow>({
    {"我方武将出场的呼喝", {}, T::nearVoice, 1, kPanLeft},
    {"敌方武将出场的呼喝", {}, T::farVoice, 6, kPanRight},
    {"我方技能出手", {}, T::nearSkill, 1, kPanLeft},
    {"我方武将重击时的呐喊", {}, T::nearVoice, 2, kPanLeft},
    {"敌方武将全力一击的怒吼", {}, T::farVoice, 3, kPanRight},
    {"我方重击命中敌将", {}, T::nearHit, 2, kPanRight},
    {"敌方重击落在我方武将身上", {}, T::farHit, 2, kPanLeft},
    {"双方招式相抵", {}, T::nearHit, 9, kPanCentre},
    {"我方武将受重创的叫喊", {}, T::nearVoice, 4, kPanLeft},
    {"敌将倒下", {}, T::farVoice, 5, kPanRight},
    {"心跳：该选择技能了", "heartbeat", T::nearVoice, 0, kPanCentre},
    {"请求逃跑", "escpre", T::nearVoice, 0, kPanCentre},
    {"敌将落荒而逃", "escok", T::nearVoice, 0, kPanCentre},
    {"鸣金收兵：我方武将撤回本队", "gong", T::nearVoice, 0, kPanCentre},
    {"我方武将阵亡", "death", T::nearVoice, 0, kPanCentre},
    {"交战胜利", "win", T::nearVoice, 0, kPanCentre},
});

}  // namespace

std::span<const SoundCheckRow> soundCheckRows() { return kRows; }

std::string soundCheckLine(const SoundCheckRow& row) {
    const char* where = row.pan < kPanCentre ? "（左边，我方）" : row.pan > kPanCentre ? "（右边，敌方）" : "（中间）";
    return std::string(row.meaning) + where;
}

void playSoundCheck(const SoundCheckRow& row, Sound& sound, const SoundTables& tables) {
    if (!row.oneShot.empty()) return sound.playSound(std::string(row.oneShot));
    tables.play(sound, row.table, row.slot, row.pan);
}

}  // namespace sanguo
