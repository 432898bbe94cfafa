// The end of a round, of an engagement and of a battle.

#include "battle/outcome.h"

#include <algorithm>

#include "audio/sound_tables.h"
#include "battle/effects.h"
#include "battle/round.h"

namespace sanguo {

// Only the sign counts; the size is the general's number. So 17 means captured and -17 fell, and a
// general's number must not be 0, or his loss would read as a flight.
EngagementOutcome outcomeOf(int result) {
    return result == 0 ? EngagementOutcome::fled : result > 0 ? EngagementOutcome::captured : EngagementOutcome::fell;
}

// The values are score, then gold. For rank 5 a fallen opponent brings 110 and 120, a captured one
// 80 and 150, one who fled 65 and 85: killing pays most in score, capturing most in gold.
Reward winnerReward(EngagementOutcome outcome, int rank) {
    switch (outcome) {
        case EngagementOutcome::fell: return {rank * 10 + 60, rank * 8 + 80};
        case EngagementOutcome::captured: return {rank * 6 + 50, rank * 10 + 100};
        case EngagementOutcome::fled: return {rank * 5 + 40, rank * 5 + 60};
    }
    // Reached only by a value that is none of the enumerators; it yields no score and no gold.
    return {};
}

// Also score, then gold. For rank 5 a fallen general still earns 15 score, one who fled earns 30
// and 15, and a captured one earns nothing.
Reward loserReward(EngagementOutcome outcome, int rank) {
    switch (outcome) {
        case EngagementOutcome::fell: return {rank + 10, 0};
        case EngagementOutcome::captured: return {0, 0};
        case EngagementOutcome::fled: return {rank * 2 + 20, rank + 10};
    }
    return {};
}

RoundEnd endOfRoundCheck(BattleState& battle, Random& random) {
    random.reseed();
    GameObject& me = battle.myGeneral;
    const GameObject& foe = battle.enemyGeneral;
    // The roll is drawn only when flight was requested. With speed 100 the rolls 1 to 99 succeed,
    // a bit under half. This test comes first, so a general at 0 stamina can still escape.
    if (me.roundStatus() == kStatusFlightRequested && random.between(1, 200) < me.speed()) return {true, 0};
    // A request that failed lapses here and must be made again in a later round.
    me.setRoundStatus(kStatusNone);
    battle.enemyGeneral.setRoundStatus(kStatusNone);
    if (me.stamina() <= 0) {
        // Within the same faction x has half the range, which makes capture likelier. With
        // prestige 80 against loyalty 60 he is captured when x is below 20 and falls otherwise.
        const int x = me.faction() == foe.faction() ? random.between(0, 50) : random.between(0, 100);
        return {true, foe.prestige() > me.loyalty() + x ? me.number() : -me.number()};
    }
    // A general who lost no stamina in the last round is not tested for surrender.
    if (battle.lastStaminaChange < 0) {
        const int spirit = random.between(1, 100);
        const int awe = random.between(0, 40);
        // Both conditions must hold. Stamina 10, 1500 troops and loyalty 40 sum to 65, so spirit
        // must be 66 or more; against prestige 50, awe must then be at least 10. A sum of 100 or
        // more rules surrender out.
        if (me.stamina() + me.troops() / 100 + me.loyalty() < spirit && me.loyalty() <= foe.prestige() + awe - 20)
            return {true, me.number()};
    }
    return {false, 0};
}

void startNextRound(BattleState& battle, const SkillTables& tables, Random& random) {
    battle.mySkill = GameObject{};
    battle.enemySkill = GameObject{};
    // Holds after rounds 3, 6, 9 and so on; otherwise battleSkills stays as it is. The draw comes
    // before beginTurn, so the general passed in still has the modifiers the finished round left
    // him.
    if (battle.roundNumber % 3 == 0) battle.battleSkills = arrangeSkills(battle.myGeneral, tables, random);
    beginTurn(battle.myGeneral);
}

namespace {

// Empties only the four objects; battleSkills, the attack figures and activeGeneralIndex stay.
// References into these objects see empty values afterwards, so callers must finish reading first.
void clearField(BattleState& battle) {
    battle.myGeneral = GameObject{};
    battle.enemyGeneral = GameObject{};
    battle.mySkill = GameObject{};
    battle.enemySkill = GameObject{};
}

// The engagement is over: it counts for the battle, and the counters of the next one start from nothing.
void closeEngagement(BattleState& battle, PlayerRecord& player) {
    clearField(battle);
    player.engagementsFought += 1;
    battle.roundNumber = 0;
    // storeBack and the removal in loseEngagement find the general through this index, so both
    // must run before closeEngagement.
    battle.activeGeneralIndex = 0;
    battle.lastStaminaChange = 0;
}

// Positions are 1-based and 0 means nobody is out, so that case fails here as well.
bool inList(const std::vector<GameObject>& generals, int index) {
    return index >= 1 && index <= static_cast<int>(generals.size());
}

// The general in the field goes back into his place in the list, his modifiers and counters cleared.
void storeBack(const BattleState& battle, std::vector<GameObject>& myGenerals) {
    if (!inList(myGenerals, battle.activeGeneralIndex)) return;
    GameObject& stored = myGenerals[static_cast<size_t>(battle.activeGeneralIndex - 1)];
    // The whole entry is replaced by the battle copy, which is how lost stamina and troops reach
    // the list. The effects are cleared on the stored copy, leaving the battle state untouched.
    stored = battle.myGeneral;
    clearBattleEffects(stored);
}

std::string voiced(const GameObject& general, const char* kind) {
    return voiceSoundName(general.voice(), kind);
}

std::string rewardLine(const PlayerRecord& player, Reward reward, const char* end) {
    return "\r\n" + player.nickname + "获得了" + std::to_string(reward.score) + "分，赏黄金" +
           std::to_string(reward.gold) + "两" + end;
}

}  // namespace

EngagementEnd loseEngagement(BattleState& battle, PlayerRecord& player, std::vector<GameObject>& myGenerals,
                             int result, Random& random) {
    random.reseed();
    // These are references into the battle state, not copies, and the names below hang on them.
    // They hold their values only until closeEngagement empties the field, so texts, reward and
    // report are built before it.
    const GameObject& me = battle.myGeneral;
    const GameObject& foe = battle.enemyGeneral;
    const std::string& name = me.name();
    const std::string& foeName = foe.name();
    const EngagementOutcome outcome = outcomeOf(result);

    EngagementEnd end;
    end.text = "战斗失败！\r\n" + name + "与" + foeName + "大战了" + std::to_string(battle.roundNumber) +
               "回合，终于败下阵来。\r\n";
    switch (outcome) {
        case EngagementOutcome::captured:
            end.text += name + "被生擒活捉，感念" + foeName + "不杀之恩，归降了对方！";
            end.sounds = {"surrender", voiced(me, "breath")};
            player.surrenders += 1;
            end.recordLine = name + "投降了" + foeName + "！";
            break;
        case EngagementOutcome::fell:
            end.text += name + "忠勇一生，抗敌至死，阵亡杀场，可悲可叹！";
            end.sounds = {"death"};
            player.defeats += 1;
            end.recordLine = name + "不敌" + foeName + "！";
            break;
        case EngagementOutcome::fled:
            end.text += player.nickname + "眼见" + name + "不是" + foeName + "对手，再战也是惘然，于是立即鸣金收兵，" +
                        name + "听到锣声，趁着混乱之际，转身回归本队。\r\n待得" + foeName + "发觉不对，再来追赶时，" +
                        name + "早已走得远了。";
            end.sounds = {voiced(me, "grunt"), "gong"};
            player.flights += 1;
            end.recordLine = name + "被" + foeName + "击退！";
            break;
    }
    player.recordLines.push_back(end.recordLine);
    end.reward = loserReward(outcome, foe.rank());
    player.score += end.reward.score;
    player.gold += end.reward.gold;
    end.text += rewardLine(player, end.reward, "。");

    // A general who fled returns to his place. One captured or fallen is removed, which moves
    // those behind him up one position; the old index no longer points to him and closeEngagement
    // resets it.
    if (outcome == EngagementOutcome::fled) {
        storeBack(battle, myGenerals);
    } else if (inList(myGenerals, battle.activeGeneralIndex)) {
        myGenerals.erase(myGenerals.begin() + (battle.activeGeneralIndex - 1));
    }
    // Must follow the removal, since the last general is lost only once the list is empty.
    end.gameLost = myGenerals.empty();
    if (end.gameLost) {
        end.text += "\r\n非常不幸，你已经是孤家寡人了！游戏失败，连线已终止，您可以提交本次游戏的战果到Velmora网，"
                    "如想卷土重来，请你重新打开游戏程序再重整旗鼓吧。";
    }
    // Read from the battle copy, because the list entry may already be gone.
    end.report = {me.number(), me.stamina(), me.troops()};
    end.music = end.gameLost ? "gameover" : "battle";
    closeEngagement(battle, player);
    return end;
}

EngagementEnd winEngagement(BattleState& battle, PlayerRecord& player, std::vector<GameObject>& myGenerals,
                            int result, const std::vector<GameObject>& roster) {
    const GameObject& me = battle.myGeneral;
    const GameObject& foe = battle.enemyGeneral;
    const std::string& name = me.name();
    const std::string& foeName = foe.name();
    // The result describes the opponent's general here: fell and captured are his fate, not that
    // of the local one.
    const EngagementOutcome outcome = outcomeOf(result);

    EngagementEnd end;
    switch (outcome) {
        case EngagementOutcome::fell:
            end.dieCue = true;
            // The wording depends on the local skill of the final round, so mySkill must still be
            // filled when this runs.
            end.text = "敌军大败！\r\n" + foeName +
                       (battle.mySkill.category() == kDuel ? "被" + name + "斩于马下。" : std::string("死于阵前。")) +
                       "我军凯旋而归！";
            end.sounds = {"win1"};
            break;
        case EngagementOutcome::captured: {
            const int number = foe.number();
            // Roster numbers are 1-based. A number outside the roster adds nobody, while text and
            // reward stay the same.
            if (number >= 1 && number <= static_cast<int>(roster.size())) {
                // Copied from the roster rather than from the battle object, so effects of the
                // fight do not come along. He joins with 1 stamina and no troops.
                GameObject captive = roster[static_cast<size_t>(number - 1)];
                captive.setStamina(1);
                captive.setTroops(0);
                // Appending at the end keeps activeGeneralIndex valid for storeBack further down.
                // The references me and foe point into the battle state, so growth of the list
                // does not disturb them.
                myGenerals.push_back(std::move(captive));
            }
            end.text = "敌军大败！\r\n" + foeName + "不敌" + name + "，落马被擒，" + name + "凯旋而归！\r\n" + foeName +
                       "感念" + name + "不杀之恩，决定归降，从此以后" + foeName + "就在" + player.nickname +
                       "帐下听令了！";
            end.sounds = {"win2"};
            break;
        }
        case EngagementOutcome::fled:
            end.sounds = {"escok"};
            end.text = "战斗胜利！\r\n经过" + std::to_string(battle.roundNumber) + "回合的撕杀，" + foeName +
                       "终于不敌" + name + "，趁乱落荒而逃！\r\n" + name + "眼见追赶不上，只得兴兴而归，回归本队。";
            break;
    }
    end.reward = winnerReward(outcome, foe.rank());
    player.score += end.reward.score;
    player.gold += end.reward.gold;
    // Counted for all three outcomes, including an opponent who fled.
    player.wins += 1;
    end.recordLine = name + "战胜" + foeName + "！";
    player.recordLines.push_back(end.recordLine);
    end.report = {me.number(), me.stamina(), me.troops()};
    end.text += rewardLine(player, end.reward, "！");
    storeBack(battle, myGenerals);
    end.music = "battle";
    closeEngagement(battle, player);
    return end;
}

// The pan comes from the slot of his move sound, so the cry is heard where that sound stands.
// winEngagement empties battle.enemyGeneral, so the caller needs a copy taken before it.
void playDieCue(const GameObject& enemyGeneral, const SoundTables& tables, Sound& sound) {
    tables.play(sound, SoundTable::farVoice, enemyGeneral.dieSound(),
                tables.pan(sound, SoundTable::farVoice, enemyGeneral.moveSound()));
}

BattleLeft leaveBattle(BattleState& battle, PlayerRecord& player, std::vector<GameObject>& myGenerals,
                       bool opponentGone, Random& random) {
    random.reseed();
    // The same three fields are reset in retreat. The opponent's nickname is kept, as the record
    // line below still needs it.
    player.mode = 0;
    player.opponentNumber = 0;
    player.waitStart = 0;
    // A general still in the field is written back before clearField empties the battle copy;
    // afterwards his figures would be lost.
    if (battle.activeGeneralIndex > 0 && inList(myGenerals, battle.activeGeneralIndex))
        myGenerals[static_cast<size_t>(battle.activeGeneralIndex - 1)] = battle.myGeneral;
    battle.activeGeneralIndex = 0;

    BattleLeft left;
    if (opponentGone) {
        left.text = "\r\n很抱歉，对方断线了！";
        left.append = true;
        left.sounds = {"offline"};
    } else {
        left.text = "对方大败而归，" + player.nickname + "赢得了本次战役的胜利！";
        left.sounds = {"win"};
        const int size = static_cast<int>(myGenerals.size());
        if (size > 0) {
            // Picks a random start and then steps through the list, wrapping at the end: with 5
            // generals and k = 4 the laughs come from 5, 1 and 2. At most size steps are taken, so
            // no general laughs twice.
            int k = random.between(1, size);
            for (int i = 0; i < std::min(size, 3); ++i) {
                k = k % size + 1;
                left.sounds.push_back(voiced(myGenerals[static_cast<size_t>(k - 1)], "laugh"));
            }
        }
    }
    clearField(battle);
    player.battles += 1;
    // The same victory line is recorded whether the opponent retreated or lost the connection.
    left.recordLine = player.nickname + "取得了对" + player.opponentNickname + "战争的胜利！";
    player.recordLines.push_back(left.recordLine);
    return left;
}

int retreatPenalty(int engagementsFought) { return std::max(0, (3 - engagementsFought) * 100); }

std::string retreatQuestion(int engagementsFought) {
    const int penalty = retreatPenalty(engagementsFought);
    if (penalty <= 0) return {};
    return "现在才打了" + std::to_string(engagementsFought) + "仗，如果撤军，将被扣罚黄金" + std::to_string(penalty) +
           "两，确定要撤军吗？";
}

Retreat retreat(BattleState& battle, PlayerRecord& player) {
    // The fine cannot push gold below 0: 150 gold before any engagement, with a fine of 300,
    // leaves 0.
    player.gold = std::max(0, player.gold - retreatPenalty(player.engagementsFought));
    player.battles += 1;
    player.mode = 0;
    player.opponentNumber = 0;
    player.waitStart = 0;
    battle.activeGeneralIndex = 0;
    clearField(battle);

    Retreat r;
    r.gold = player.gold;
    r.recordLine = player.nickname + "惜败于" + player.opponentNickname + "。";
    player.recordLines.push_back(r.recordLine);
    r.text = player.nickname + "不敌对方，战败撤军。" + player.nickname + "决心重整旗鼓，报仇血恨！";
    r.sound = "lose";
    return r;
}

}  // namespace sanguo
