// The battle on the player's side: its start, sending generals into the field,
// the rounds and their playback, the time limits, and the ways a battle ends.

#include "client/client_battle.h"

#include "battle/effects.h"
#include "battle/outcome.h"
#include "battle/relay_checks.h"
#include "battle/round.h"
#include "client/game_client.h"
#include "data/skill_tables.h"

namespace sanguo::client {

// ------------------------------------------------------------------ the messages a battle receives

// "1705": the battle begins.
void GameClient::handleBattleStarts(const ParsedMessage& m) {
    forget(Topic::challenge);  // an open challenge question is void now
    battle_.startBattle(static_cast<int>(m.number(Field::opponent)), m.text(Field::nickname));
}

// "12off"
void GameClient::handleOpponentGone(const ParsedMessage&) {
    if (localPlayer_.mode == 1) battle_.onOpponentGone();
}

// "1201"
void GameClient::handleEngagementConfirmed(const ParsedMessage& m) {
    if (localPlayer_.mode == 1) battle_.onEngagementConfirmed(static_cast<int>(m.number(Field::result)));
}

// The relayed battle messages count only inside a battle.
void GameClient::handleDispatch(const ParsedMessage& m, std::string_view) {
    if (localPlayer_.mode == 1) battle_.onEnemyDispatched(static_cast<int>(m.number(Field::general)));
}

void GameClient::handleSkillChoice(const ParsedMessage& m, std::string_view) {
    if (localPlayer_.mode == 1)
        battle_.onEnemySkill(static_cast<int>(m.number(Field::tableKind)), static_cast<int>(m.number(Field::skill)),
                             static_cast<int>(m.number(Field::attack)));
}

void GameClient::handleEngagementResult(const ParsedMessage& m, std::string_view) {
    if (localPlayer_.mode == 1) battle_.onEngagementResult(static_cast<int>(m.number(Field::result)));
}

void GameClient::handleRetreat(const ParsedMessage& m, std::string_view) {
    if (localPlayer_.mode == 1) battle_.onOpponentRetreated(static_cast<int>(m.number(Field::gold)));
}

// ------------------------------------------------------------------ the start and the generals sent out

void ClientBattle::startBattle(int opponentNumber, const std::string& opponentNickname) {
    PlayerRecord& me = client_.localPlayer_;
    me.opponentNumber = opponentNumber;
    me.opponentNickname = opponentNickname;
    me.mode = 1;
    me.engagementsFought = 0;
    me.enemyGeneralNumber = 0;
    me.activeGeneralIndex = 0;
    state = BattleState{};
    reportedLoss_.reset();
    crossedCaptive_.clear();
    enemyDown_ = false;
    heldDispatch_.reset();
    clearRound();
    client_.ports_.display.setText("开始战斗！");
    client_.showGeneralsView();
    client_.music_.startMusic("battle");
}

void ClientBattle::dispatchGeneral(int index) {
    PlayerRecord& me = client_.localPlayer_;
    if (myGeneral.number() > 0) return client_.play("ban");  // one general in the field at a time
    const GameObject& g = client_.myGenerals_[static_cast<size_t>(index - 1)];
    if (g.stamina() <= 9) {
        client_.playVoice(g, "hurt");
        client_.show(g.name() + "已经奄奄一息，无法出战了！");
        return client_.play("ban");
    }
    myGeneral = g;
    me.activeGeneralIndex = index;
    state.activeGeneralIndex = index;
    client_.playVoice(g, "hey");
    client_.ports_.display.setText("你派" + g.name() + "出战！\r\n现在就等对方派将吧！\r\n如果对方45秒内没有反映，则自动离开战场。");
    client_.ports_.clock.setPeriod(1000);
    me.waitStart = client_.tickCount_;
    client_.ports_.display.enableList(false);
    client_.ports_.display.focusText();
    if (!client_.sendOrReport(buildRelay(MessageId::Dispatch, me.playerNumber, me.opponentNumber, {g.number()})))
        return;
    if (me.enemyGeneralNumber > 0) beginEngagement();
}

void ClientBattle::onEnemyDispatched(int rosterNumber) {
    PlayerRecord& me = client_.localPlayer_;
    // A general outside the roster, or a second one while his general is in the field, is not taken.
    if (rosterNumber < 1 || rosterNumber > static_cast<int>(client_.generalRoster_.size())) return;
    if (reportedLoss_ && enemyDown_) {
        heldDispatch_ = rosterNumber;  // his next general, come before our own loss is confirmed
        return;
    }
    if (enemyGeneral.number() > 0) return;
    me.enemyGeneralNumber = rosterNumber;
    enemyGeneral = client_.generalRoster_[static_cast<size_t>(rosterNumber - 1)];
    client_.play("challenge");
    client_.playVoice(enemyGeneral, "shout");
    client_.ports_.clock.setPeriod(1000);
    me.waitStart = client_.tickCount_;
    if (myGeneral.number() > 0) beginEngagement();
}

// ------------------------------------------------------------------ set-up

ClientBattle::ClientBattle(GameClient& client) : client_(client), skillTable_(buildSkillTable()) {}

SkillTables ClientBattle::tables() const { return SkillTables{skillTable_, client_.specialSkillTable_}; }

void ClientBattle::loadSounds() { soundTables_.load(client_.ports_.sound, skillTable_, client_.specialSkillTable_); }

namespace {

const char* sideOf(SoundTable t) {
    return t == SoundTable::nearVoice || t == SoundTable::nearSkill || t == SoundTable::nearHit ? "near" : "far";
}

// What a slot of a table holds, in the words of the voice, skill and hit tables.
std::string kindOf(SoundTable t, int slot) {
    switch (t) {
        case SoundTable::nearVoice:
        case SoundTable::farVoice: {
            if (slot > kVoiceCount * 5) return "move";
            static const char* const kinds[] = {"hey", "shout", "roar", "yell", "die"};
            return slot >= 1 ? kinds[(slot - 1) % 5] : "voice";
        }
        case SoundTable::nearSkill:
        case SoundTable::farSkill: return slot % 2 == 1 ? "travel" : "impact";
        case SoundTable::nearHit:
        case SoundTable::farHit: return "hit";
    }
    return {};
}

}  // namespace

std::string ClientBattle::describe(const std::string& step, const SoundOp& op) {
    return "♪ " + step + " " + sideOf(op.table) + " " + kindOf(op.table, op.slot) + " " + std::to_string(op.slot) +
           (op.action == SoundAction::play ? " at " : " to ") + std::to_string(op.pan);
}

// ------------------------------------------------------------------ helpers

int ClientBattle::elapsed() const { return client_.tickCount_ - client_.localPlayer_.waitStart; }

// A wait begins now, on a clock of that period.
void ClientBattle::startWait(int periodMs) {
    client_.ports_.clock.setPeriod(periodMs);
    client_.localPlayer_.waitStart = client_.tickCount_;
}

void ClientBattle::playAll(const std::vector<std::string>& sounds) {
    for (const std::string& s : sounds) client_.play(s);
}

// Nothing of a round is left over: no choice held, no playback running.
void ClientBattle::clearRound() {
    heldChoice_.reset();
    schedule_.clear();
    lastStep_ = -1;
    client_.localPlayer_.enemySkillNumber = 0;
    client_.localPlayer_.enemyAttack = 0;
    client_.localPlayer_.myAttack = 0;
}

// 选择列表框 goes empty and still: an engagement or the battle has ended.
void ClientBattle::endView() {
    client_.listView_ = battleEndView;
    client_.listItems_.clear();
    client_.ports_.display.clearList();
    client_.ports_.display.enableList(false);
}

// ------------------------------------------------------------------ the engagement

void ClientBattle::beginEngagement() {
    PlayerRecord& me = client_.localPlayer_;
    clearRound();
    state.mySkill = GameObject{};
    state.enemySkill = GameObject{};
    state.roundNumber = 0;
    state.lastStaminaChange = 0;
    state.exchangeResult = 0;
    me.roundNumber = 0;
    battleSkills = arrangeSkills(myGeneral, tables(), client_.ports_.random);
    client_.play("arrangeskills");
    client_.listView_ = skillChoiceView;
    beginTurn();
    showSkillChoice();
    client_.music_.startMusic("combat" + std::to_string(myGeneral.faction()));
}

void ClientBattle::beginTurn() {
    startWait(kBattlePeriodMs);
    ::sanguo::beginTurn(myGeneral);
}

void ClientBattle::showSkillChoice() {
    std::vector<ListItem> items;
    for (size_t i = 0; i < battleSkills.size(); ++i)
        items.push_back({skillChoiceItem(static_cast<int>(i + 1), battleSkills[i], myGeneral), battleSkills[i].number()});
    client_.fillList(skillChoiceView, skillChoiceHeader(myGeneral), std::move(items));
}

void ClientBattle::chooseSkill(int index) {
    PlayerRecord& me = client_.localPlayer_;
    if (mySkill.number() > 0) return client_.play("ban");  // this round's skill is chosen already
    if (!::sanguo::chooseSkill(state, index)) return client_.playVoice(myGeneral, "impatient");
    client_.ports_.display.enableList(false);
    client_.show(myGeneral.name() + "使出了一招" + mySkill.name() + "！\r\n现在就等" + enemyGeneral.name() +
                 "出招吧。\r\n如果对方45秒内没有出招，则自动离开战场。");
    startWait(kBattlePeriodMs);
    me.myAttack = state.myAttack;
    if (!client_.sendOrReport(buildRelay(MessageId::SkillChoice, me.playerNumber, me.opponentNumber,
                                         {mySkill.tableKind(), mySkill.number(), state.myAttack})))
        return;
    if (me.enemySkillNumber > 0) resolve();
}

void ClientBattle::describeSkill(int index) {
    if (index < 1 || index > static_cast<int>(battleSkills.size())) return;
    client_.show(skillCard(battleSkills[static_cast<size_t>(index - 1)]));
    client_.play("check");
}

// The opponent's choice is judged against his general before it touches the round; one
// that his general could not have made is dropped, and the silence limit ends the battle.
// One that comes while the finished round is still played back belongs to the next
// round: it is held until the turn begins.
void ClientBattle::onEnemySkill(int tableKind, int skillNumber, int attack) {
    if (enemyGeneral.number() <= 0 || reportedLoss_) return;
    if (checkSkillChoice(enemyGeneral, tableKind, skillNumber, attack, tables()) != SkillChoiceVerdict::accepted)
        return;
    const Choice choice{tableKind, skillNumber, attack};
    if (client_.listView_ == roundPlaybackView) {
        if (!heldChoice_) heldChoice_ = choice;
        return;
    }
    if (client_.listView_ != skillChoiceView || client_.localPlayer_.enemySkillNumber > 0) return;
    takeEnemyChoice(choice);
}

void ClientBattle::takeEnemyChoice(const Choice& choice) {
    PlayerRecord& me = client_.localPlayer_;
    const GameObject* skill = tables().find(choice.tableKind, choice.skill);
    if (!skill) return;
    enemySkill = *skill;
    state.enemyAttack = choice.attack;
    me.enemyAttack = choice.attack;
    me.enemySkillNumber = choice.skill;
    if (mySkill.number() > 0) resolve();
}

// Both choices are known: the round's resolution, its summary and the start of its playback.
void ClientBattle::resolve() {
    PlayerRecord& me = client_.localPlayer_;
    const RoundResult r = resolveRound(state, me, client_.myGenerals_, client_.ports_.random);
    me.roundNumber = state.roundNumber;
    me.lastStaminaChange = state.lastStaminaChange;
    me.exchangeResult = state.exchangeResult;
    client_.listView_ = roundPlaybackView;
    client_.ports_.display.setText(r.summary);
    client_.ports_.display.enableText(true);
    client_.ports_.display.focusText();
    startWait(kPlaybackPeriodMs);
    me.enemySkillNumber = 0;
    me.enemyAttack = 0;
    me.myAttack = 0;
    schedule_ = roundPlayback(state);
    lastStep_ = -1;
    playStep(0);
}

// Carries the playback up to `step` (one step a tick; none is skipped or repeated).
void ClientBattle::playStep(int step) {
    while (lastStep_ < step && lastStep_ < kPlaybackLastStep) {
        const int s = ++lastStep_;
        for (const SoundOp& op : playbackStep(schedule_, s)) {
            perform(op, soundTables_, client_.ports_.sound);
            if (tell_ && (telling_ == PlaybackTelling::everyOperation || op.action == SoundAction::play))
                tell_(describe(std::to_string(s), op));
        }
        if (s == kPlaybackLastStep) return endOfRound();
    }
}

void ClientBattle::endOfRound() {
    PlayerRecord& me = client_.localPlayer_;
    const RoundEnd end = endOfRoundCheck(state, client_.ports_.random);
    if (end.lost) {
        // The loss waits for the server's confirmation, on the battle's clock again.
        reportedLoss_ = end.result;
        startWait(kBattlePeriodMs);
        client_.sendOrReport(buildRelay(MessageId::EngagementResult, me.playerNumber, me.opponentNumber, {end.result}));
        return;
    }
    const bool rearranged = state.roundNumber % 3 == 0;
    startNextRound(state, tables(), client_.ports_.random);
    if (rearranged) client_.play("arrangeskills");
    startWait(kBattlePeriodMs);
    showSkillChoice();
    client_.play("turnbegin");
    schedule_.clear();
    if (heldChoice_) {
        const Choice held = *heldChoice_;
        heldChoice_.reset();
        takeEnemyChoice(held);
    }
}

void ClientBattle::requestFlight() {
    if (reportedLoss_ || myGeneral.number() <= 0 || myGeneral.roundStatus() != kStatusNone)
        return client_.play("ban");
    myGeneral.setRoundStatus(kStatusFlightRequested);
    client_.play("escpre");
}

// ------------------------------------------------------------------ the end of an engagement

void ClientBattle::onEngagementResult(int result) {
    PlayerRecord& me = client_.localPlayer_;
    if (reportedLoss_) return onCrossedResult(result);
    if (client_.listView_ != skillChoiceView && client_.listView_ != roundPlaybackView) return;
    if (enemyGeneral.number() <= 0) return;
    if (result != 0 && result != enemyGeneral.number() && result != -enemyGeneral.number()) return;
    const GameObject fallen = enemyGeneral;
    const EngagementEnd end = winEngagement(state, me, client_.myGenerals_, result, client_.generalRoster_);
    client_.tell({GameEvent::engagementWon, outcomeOf(result)});
    clearRound();
    client_.listView_ = battleEndView;
    if (end.dieCue) {
        playDieCue(fallen, soundTables_, client_.ports_.sound);
        if (tell_)
            tell_(describe("win", SoundOp{0, SoundAction::play, SoundTable::farVoice, fallen.dieSound(),
                                          soundTables_.pan(client_.ports_.sound, SoundTable::farVoice,
                                                           fallen.moveSound())}));
    }
    playAll(end.sounds);
    client_.sendOrReport(buildMessage(MessageId::EngagementReport, {me.playerNumber, end.report.number,
                                                                    end.report.stamina, end.report.troops, me.gold,
                                                                    me.score}));
    endView();
    client_.show(end.text);
    client_.ports_.clock.setPeriod(kBattlePeriodMs);
    me.engagementsFought = state.engagementsFought;
    me.roundNumber = 0;
    me.lastStaminaChange = 0;
    me.waitStart = 0;
    client_.music_.startMusic(end.music);
}

// Both generals went down in the same round and the opponent's report reached the server first.
// This side's loss is decided and no victory is celebrated, but a captured opponent came over to
// this side all the same (the server has given him to us): he joins the generals.
void ClientBattle::onCrossedResult(int result) {
    if (enemyGeneral.number() <= 0) return;
    if (result != 0 && result != enemyGeneral.number() && result != -enemyGeneral.number()) return;
    enemyDown_ = true;
    if (result <= 0) return;
    std::vector<GameObject>& generals = client_.myGenerals_;
    const std::vector<GameObject>& roster = client_.generalRoster_;
    if (result > static_cast<int>(roster.size())) return;
    GameObject captive = roster[static_cast<size_t>(result - 1)];
    captive.setStamina(1);
    captive.setTroops(0);
    generals.push_back(std::move(captive));
    crossedCaptive_ = "\r\n" + enemyGeneral.name() + "也力竭被擒，归降了" + client_.localPlayer_.nickname + "！";
}

void ClientBattle::onEngagementConfirmed(int result) {
    PlayerRecord& me = client_.localPlayer_;
    if (!reportedLoss_ || *reportedLoss_ != result) return;  // not the loss this client reported
    reportedLoss_.reset();
    const int opponent = me.opponentNumber;
    const EngagementEnd end = loseEngagement(state, me, client_.myGenerals_, result, client_.ports_.random);
    client_.tell({GameEvent::engagementLost, outcomeOf(result)});
    clearRound();
    client_.listView_ = battleEndView;
    playAll(end.sounds);
    if (end.gameLost) {
        client_.gameLost_ = true;
        client_.ports_.clock.setPeriod(0);
        if (client_.sendOrReport(buildMessage(MessageId::Quit, {me.playerNumber, opponent})))
            client_.outOfGameSent_ = true;
    } else {
        client_.sendOrReport(buildMessage(MessageId::EngagementReport, {me.playerNumber, end.report.number,
                                                                        end.report.stamina, end.report.troops,
                                                                        me.gold, me.score}));
    }
    endView();
    client_.show(end.text + crossedCaptive_);
    crossedCaptive_.clear();
    enemyDown_ = false;
    if (!end.gameLost) client_.ports_.clock.setPeriod(kBattlePeriodMs);
    me.engagementsFought = state.engagementsFought;
    me.roundNumber = 0;
    me.lastStaminaChange = 0;
    me.waitStart = 0;
    client_.music_.startMusic(end.music);
    if (heldDispatch_) {
        const int next = *heldDispatch_;
        heldDispatch_.reset();
        if (!end.gameLost) onEnemyDispatched(next);
    }
}

// No confirmation came: the loss this client reported stands as reported. A general
// who fell or was taken leaves the list; one who fled comes home.
void ClientBattle::settleReportedLoss() {
    const int result = *reportedLoss_;
    reportedLoss_.reset();
    crossedCaptive_.clear();
    enemyDown_ = false;
    heldDispatch_.reset();
    std::vector<GameObject>& generals = client_.myGenerals_;
    const int index = state.activeGeneralIndex;
    if (index >= 1 && index <= static_cast<int>(generals.size())) {
        if (result == 0) {
            generals[static_cast<size_t>(index - 1)] = myGeneral;
            clearBattleEffects(generals[static_cast<size_t>(index - 1)]);
        } else {
            generals.erase(generals.begin() + (index - 1));
        }
    }
    state.activeGeneralIndex = 0;
    client_.localPlayer_.activeGeneralIndex = 0;
}

// ------------------------------------------------------------------ the end of the battle

void ClientBattle::onOpponentRetreated(int) { leave(false); }

void ClientBattle::onOpponentGone() { leave(true); }

void ClientBattle::leave(bool opponentGone) {
    PlayerRecord& me = client_.localPlayer_;
    if (reportedLoss_) settleReportedLoss();
    const BattleLeft left = leaveBattle(state, me, client_.myGenerals_, opponentGone, client_.ports_.random);
    if (!opponentGone) client_.tell({GameEvent::battleWon});
    clearRound();
    endView();
    if (left.append)
        client_.ports_.display.appendLine(left.text.rfind("\r\n", 0) == 0 ? left.text.substr(2) : left.text);
    else
        client_.ports_.display.setText(left.text);
    playAll(left.sounds);
    client_.ports_.display.focusText();
    client_.ports_.clock.setPeriod(kBattlePeriodMs);
    client_.music_.startMusic("sanguo");
}

void ClientBattle::retreat() {
    if (client_.localPlayer_.mode != 1) return;
    // With the connection gone, or the game lost, there is nobody to retreat from.
    if (client_.linkClosed_ || client_.gameLost_) return client_.play("ban");
    const std::string question = retreatQuestion(state.engagementsFought);
    if (question.empty()) return retreatAnswered(true);
    client_.ask(Topic::retreat, QuestionKind::messageOkCancel, question, kRetreatQuestionTitle);
}

void ClientBattle::retreatAnswered(bool ok) {
    PlayerRecord& me = client_.localPlayer_;
    if (!ok) return;
    // The battle may have moved on, or the connection ended, while the question was open.
    if (me.mode != 1 || (client_.listView_ != generalsView && client_.listView_ != battleEndView) ||
        client_.linkClosed_ || client_.gameLost_)
        return client_.play("ban");
    // The retreat counts only once the opponent is told: it is worked out on copies first.
    BattleState battleAfter = state;
    PlayerRecord meAfter = me;
    const Retreat r = ::sanguo::retreat(battleAfter, meAfter);
    if (!client_.sendOrReport(buildRelay(MessageId::Retreat, me.playerNumber, me.opponentNumber, {r.gold}))) return;
    state = std::move(battleAfter);
    me = std::move(meAfter);
    reportedLoss_.reset();
    clearRound();
    endView();
    client_.show(r.text);
    client_.play(r.sound);
    client_.tell({GameEvent::battleLost});
    client_.ports_.clock.setPeriod(kBattlePeriodMs);
    client_.music_.startMusic("sanguo");
}

// ------------------------------------------------------------------ the game clock

// The skill-choice limit and the playback.
void ClientBattle::tickBeforePause() {
    const PlayerRecord& me = client_.localPlayer_;
    if (client_.listView_ == skillChoiceView && mySkill.number() == 0 && me.waitStart > 0) {
        const int e = elapsed();
        if (e >= kHeartbeatAfter) client_.play("heartbeat");
        if (e >= kAutomaticAfter) chooseSkill(1);
    }
    if (client_.listView_ == roundPlaybackView && !reportedLoss_) playStep(elapsed());
}

// The dispatch limit, the opponent's silence and the confirmation that does not come.
void ClientBattle::tickAfterPause() {
    PlayerRecord& me = client_.localPlayer_;
    if (me.mode == 1 && client_.listView_ == generalsView && myGeneral.number() == 0 && me.waitStart > 0 &&
        me.enemyGeneralNumber > 0) {
        const int e = elapsed();
        if (e >= kHeartbeatAfter) client_.play("heartbeat");
        if (e >= kAutomaticAfter && !autoDispatch()) return;
    }
    if (reportedLoss_ && me.waitStart > 0 && elapsed() >= kSilenceAfter) return leave(true);
    if (me.mode == 1 && client_.listView_ != roundPlaybackView && myGeneral.number() > 0 && me.waitStart > 0 &&
        elapsed() >= kSilenceAfter) {
        // The battle is left whether or not the server hears of it.
        client_.send(buildMessage(MessageId::Timeout, {me.playerNumber, me.opponentNumber}));
        leave(true);
    }
}

// The first general goes out by himself, whatever his stamina. False when "06" could not be sent.
bool ClientBattle::autoDispatch() {
    PlayerRecord& me = client_.localPlayer_;
    if (client_.myGenerals_.empty()) return true;
    const GameObject& g = client_.myGenerals_.front();
    myGeneral = g;
    state.activeGeneralIndex = 1;
    me.activeGeneralIndex = 1;
    client_.playVoice(g, "hey");
    if (!client_.sendOrReport(buildRelay(MessageId::Dispatch, me.playerNumber, me.opponentNumber, {g.number()})))
        return false;
    beginEngagement();
    return true;
}

}  // namespace sanguo::client
