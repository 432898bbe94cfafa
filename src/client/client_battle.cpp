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
    PlayerRecord& me = session_.player;
    me.opponentNumber = opponentNumber;
    me.opponentNickname = opponentNickname;
    me.mode = 1;
    me.engagementsFought = 0;
    state = BattleState{};
    reportedLoss_.reset();
    crossedCaptive_.clear();
    enemyDown_ = false;
    heldDispatch_.reset();
    clearRound();
    session_.display.setText("开始战斗！");
    session_.host.showGeneralsView();
    session_.music.startMusic("battle");
}

void ClientBattle::dispatchGeneral(int index) {
    PlayerRecord& me = session_.player;
    if (myGeneral.number() > 0) return session_.host.play("ban");  // one general in the field at a time
    const GameObject& g = session_.myGenerals[static_cast<size_t>(index - 1)];
    if (g.stamina() <= 9) {
        session_.host.playVoice(g, "hurt");
        show(g.name() + "已经奄奄一息，无法出战了！");
        return session_.host.play("ban");
    }
    myGeneral = g;
    state.activeGeneralIndex = index;
    session_.host.playVoice(g, "hey");
    session_.display.setText("你派" + g.name() + "出战！\r\n现在就等对方派将吧！\r\n如果对方45秒内没有反映，则自动离开战场。");
    session_.clock.setPeriod(1000);
    me.waitStart = session_.host.tickCount();
    session_.display.enableList(false);
    session_.display.focusText();
    if (!session_.host.sendOrReport(
            buildRelay(MessageId::Dispatch, me.playerNumber, me.opponentNumber, {g.number()})))
        return;
    if (enemyGeneral.number() > 0) beginEngagement();
}

void ClientBattle::onEnemyDispatched(int rosterNumber) {
    PlayerRecord& me = session_.player;
    // A general outside the roster, or a second one while his general is in the field, is not taken.
    if (rosterNumber < 1 || rosterNumber > static_cast<int>(session_.generalRoster.size())) return;
    if (reportedLoss_ && enemyDown_) {
        heldDispatch_ = rosterNumber;  // his next general, come before our own loss is confirmed
        return;
    }
    if (enemyGeneral.number() > 0) return;
    enemyGeneral = session_.generalRoster[static_cast<size_t>(rosterNumber - 1)];
    session_.host.play("challenge");
    session_.host.playVoice(enemyGeneral, "shout");
    session_.clock.setPeriod(1000);
    me.waitStart = session_.host.tickCount();
    if (myGeneral.number() > 0) beginEngagement();
}

// ------------------------------------------------------------------ set-up

ClientBattle::ClientBattle(BattleSession session)
    : session_(session),
      skillTable_(buildSkillTable()),
      rounds_(state, SkillTables{skillTable_, session.specialSkillTable}, session.random) {}

void ClientBattle::loadSounds() { soundTables_.load(session_.sound, skillTable_, session_.specialSkillTable); }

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

int ClientBattle::elapsed() const { return session_.host.tickCount() - session_.player.waitStart; }

// A wait begins now, on a clock of that period.
void ClientBattle::startWait(int periodMs) {
    session_.clock.setPeriod(periodMs);
    session_.player.waitStart = session_.host.tickCount();
}

void ClientBattle::playAll(const std::vector<std::string>& sounds) {
    for (const std::string& s : sounds) session_.host.play(s);
}

// Nothing of a round is left over: no choice held, no playback running.
void ClientBattle::clearRound() {
    heldChoice_.reset();
    schedule_.clear();
    lastStep_ = -1;
}

// 选择列表框 goes empty and still: an engagement or the battle has ended.
void ClientBattle::endView() { session_.host.emptyList(battleEndView); }

// ------------------------------------------------------------------ the engagement

void ClientBattle::beginEngagement() {
    clearRound();
    rounds_.beginEngagement();
    session_.host.play("arrangeskills");
    startWait(kBattlePeriodMs);
    showSkillChoice();
    session_.music.startMusic("combat" + std::to_string(myGeneral.faction()));
}

void ClientBattle::showSkillChoice() {
    std::vector<ListItem> items;
    for (size_t i = 0; i < battleSkills.size(); ++i)
        items.push_back({skillChoiceItem(static_cast<int>(i + 1), battleSkills[i], myGeneral), battleSkills[i].number()});
    session_.host.fillList(skillChoiceView, skillChoiceHeader(myGeneral), std::move(items));
}

void ClientBattle::chooseSkill(int index) {
    const PlayerRecord& me = session_.player;
    if (mySkill.number() > 0) return session_.host.play("ban");  // this round's skill is chosen already
    if (!rounds_.choose(index)) return session_.host.playVoice(myGeneral, "impatient");
    session_.display.enableList(false);
    show(myGeneral.name() + "使出了一招" + mySkill.name() + "！\r\n现在就等" + enemyGeneral.name() +
         "出招吧。\r\n如果对方45秒内没有出招，则自动离开战场。");
    startWait(kBattlePeriodMs);
    if (!session_.host.sendOrReport(buildRelay(MessageId::SkillChoice, me.playerNumber, me.opponentNumber,
                                               {mySkill.tableKind(), mySkill.number(), state.myAttack})))
        return;
    if (rounds_.bothChosen()) resolve();
}

void ClientBattle::describeSkill(int index) {
    if (index < 1 || index > static_cast<int>(battleSkills.size())) return;
    show(skillCard(battleSkills[static_cast<size_t>(index - 1)]));
    session_.host.play("check");
}

// The opponent's choice is judged against his general before it touches the round; one
// that his general could not have made is dropped, and the silence limit ends the battle.
// One that comes while the finished round is still played back belongs to the next
// round: it is held until the turn begins.
void ClientBattle::onEnemySkill(int tableKind, int skillNumber, int attack) {
    if (enemyGeneral.number() <= 0 || reportedLoss_) return;
    if (rounds_.judgeEnemyChoice(tableKind, skillNumber, attack) != SkillChoiceVerdict::accepted) return;
    const Choice choice{tableKind, skillNumber, attack};
    if (session_.host.listView() == roundPlaybackView) {
        if (!heldChoice_) heldChoice_ = choice;
        return;
    }
    if (session_.host.listView() != skillChoiceView || enemySkill.number() > 0) return;
    takeEnemyChoice(choice);
}

void ClientBattle::takeEnemyChoice(const Choice& choice) {
    if (!rounds_.takeEnemyChoice(choice.tableKind, choice.skill, choice.attack)) return;
    if (rounds_.bothChosen()) resolve();
}

// Both choices are known: the round's resolution, its summary and the start of its playback.
void ClientBattle::resolve() {
    const RoundResult r = rounds_.resolve(session_.player, session_.myGenerals);
    session_.host.setListView(roundPlaybackView);
    session_.display.setText(r.summary);
    session_.display.enableText(true);
    session_.display.focusText();
    startWait(kPlaybackPeriodMs);
    schedule_ = roundPlayback(state);
    lastStep_ = -1;
    playStep(0);
}

// Carries the playback up to `step` (one step a tick; none is skipped or repeated).
void ClientBattle::playStep(int step) {
    while (lastStep_ < step && lastStep_ < kPlaybackLastStep) {
        const int s = ++lastStep_;
        for (const SoundOp& op : playbackStep(schedule_, s)) {
            perform(op, soundTables_, session_.sound);
            if (tell_ && (telling_ == PlaybackTelling::everyOperation || op.action == SoundAction::play))
                tell_(describe(std::to_string(s), op));
        }
        if (s == kPlaybackLastStep) return endOfRound();
    }
}

void ClientBattle::endOfRound() {
    const PlayerRecord& me = session_.player;
    const RoundOver over = rounds_.endRound();
    if (over.end.lost) {
        // The loss waits for the server's confirmation, on the battle's clock again.
        reportedLoss_ = over.end.result;
        startWait(kBattlePeriodMs);
        session_.host.sendOrReport(
            buildRelay(MessageId::EngagementResult, me.playerNumber, me.opponentNumber, {over.end.result}));
        return;
    }
    if (over.rearranged) session_.host.play("arrangeskills");
    startWait(kBattlePeriodMs);
    showSkillChoice();
    session_.host.play("turnbegin");
    schedule_.clear();
    if (heldChoice_) {
        const Choice held = *heldChoice_;
        heldChoice_.reset();
        takeEnemyChoice(held);
    }
}

void ClientBattle::requestFlight() {
    if (reportedLoss_ || !rounds_.requestFlight()) return session_.host.play("ban");
    session_.host.play("escpre");
}

// ------------------------------------------------------------------ the end of an engagement

void ClientBattle::onEngagementResult(int result) {
    if (reportedLoss_) return onCrossedResult(result);
    if (session_.host.listView() != skillChoiceView && session_.host.listView() != roundPlaybackView) return;
    if (enemyGeneral.number() <= 0) return;
    if (result != 0 && result != enemyGeneral.number() && result != -enemyGeneral.number()) return;
    const GameObject fallen = enemyGeneral;
    const EngagementEnd end =
        winEngagement(state, session_.player, session_.myGenerals, result, session_.generalRoster);
    session_.host.tell({GameEvent::engagementWon, outcomeOf(result)});
    if (end.dieCue) {
        playDieCue(fallen, soundTables_, session_.sound);
        if (tell_)
            tell_(describe("win", SoundOp{0, SoundAction::play, SoundTable::farVoice, fallen.dieSound(),
                                          soundTables_.pan(session_.sound, SoundTable::farVoice,
                                                           fallen.moveSound())}));
    }
    endEngagement(end);
}

// Both generals went down in the same round and the opponent's report reached the server first.
// This side's loss is decided and no victory is celebrated, but a captured opponent came over to
// this side all the same (the server has given him to us): he joins the generals.
void ClientBattle::onCrossedResult(int result) {
    if (enemyGeneral.number() <= 0) return;
    if (result != 0 && result != enemyGeneral.number() && result != -enemyGeneral.number()) return;
    enemyDown_ = true;
    if (result <= 0) return;
    std::vector<GameObject>& generals = session_.myGenerals;
    const std::vector<GameObject>& roster = session_.generalRoster;
    if (result > static_cast<int>(roster.size())) return;
    GameObject captive = roster[static_cast<size_t>(result - 1)];
    captive.setStamina(1);
    captive.setTroops(0);
    generals.push_back(std::move(captive));
    crossedCaptive_ = "\r\n" + enemyGeneral.name() + "也力竭被擒，归降了" + session_.player.nickname + "！";
}

void ClientBattle::onEngagementConfirmed(int result) {
    if (!reportedLoss_ || *reportedLoss_ != result) return;  // not the loss this client reported
    reportedLoss_.reset();
    const EngagementEnd end = loseEngagement(state, session_.player, session_.myGenerals, result, session_.random);
    session_.host.tell({GameEvent::engagementLost, outcomeOf(result)});
    endEngagement(end);
    if (heldDispatch_) {
        const int next = *heldDispatch_;
        heldDispatch_.reset();
        if (!end.gameLost) onEnemyDispatched(next);
    }
}

// The sounds, the report of the engagement (or, the last general lost, the way out of the game),
// the end view with the text and any opponent captured meanwhile, the battle's clock and the music.
void ClientBattle::endEngagement(const EngagementEnd& end) {
    const PlayerRecord& me = session_.player;
    clearRound();
    playAll(end.sounds);
    if (end.gameLost) {
        session_.host.leaveGame();
    } else {
        session_.host.sendOrReport(buildMessage(MessageId::EngagementReport, {me.playerNumber, end.report.number,
                                                                              end.report.stamina, end.report.troops,
                                                                              me.gold, me.score}));
    }
    endView();
    show(end.text + crossedCaptive_);
    crossedCaptive_.clear();
    enemyDown_ = false;
    if (!end.gameLost) session_.clock.setPeriod(kBattlePeriodMs);
    session_.player.waitStart = 0;
    session_.music.startMusic(end.music);
}

// No confirmation came: the loss this client reported stands as reported. A general
// who fell or was taken leaves the list; one who fled comes home.
void ClientBattle::settleReportedLoss() {
    const int result = *reportedLoss_;
    reportedLoss_.reset();
    crossedCaptive_.clear();
    enemyDown_ = false;
    heldDispatch_.reset();
    std::vector<GameObject>& generals = session_.myGenerals;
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
}

// ------------------------------------------------------------------ the end of the battle

void ClientBattle::onOpponentRetreated(int) { leave(false); }

void ClientBattle::onOpponentGone() { leave(true); }

void ClientBattle::leave(bool opponentGone) {
    PlayerRecord& me = session_.player;
    if (reportedLoss_) settleReportedLoss();
    const BattleLeft left = leaveBattle(state, me, session_.myGenerals, opponentGone, session_.random);
    if (!opponentGone) session_.host.tell({GameEvent::battleWon});
    clearRound();
    endView();
    if (left.append)
        session_.display.appendLine(left.text.rfind("\r\n", 0) == 0 ? left.text.substr(2) : left.text);
    else
        session_.display.setText(left.text);
    playAll(left.sounds);
    session_.display.focusText();
    session_.clock.setPeriod(kBattlePeriodMs);
    session_.music.startMusic("sanguo");
}

void ClientBattle::retreat() {
    if (session_.player.mode != 1) return;
    // With the connection gone, or the game lost, there is nobody to retreat from.
    if (session_.host.linkClosed() || session_.host.gameLost()) return session_.host.play("ban");
    const std::string question = retreatQuestion(session_.player.engagementsFought);
    if (question.empty()) return retreatAnswered(true);
    session_.host.askRetreat(question);
}

void ClientBattle::retreatAnswered(bool ok) {
    PlayerRecord& me = session_.player;
    if (!ok) return;
    // The battle may have moved on, or the connection ended, while the question was open.
    if (me.mode != 1 || (session_.host.listView() != generalsView && session_.host.listView() != battleEndView) ||
        session_.host.linkClosed() || session_.host.gameLost())
        return session_.host.play("ban");
    // The retreat counts only once the opponent is told: it is worked out on copies first.
    BattleState battleAfter = state;
    PlayerRecord meAfter = me;
    const Retreat r = ::sanguo::retreat(battleAfter, meAfter);
    if (!session_.host.sendOrReport(buildRelay(MessageId::Retreat, me.playerNumber, me.opponentNumber, {r.gold})))
        return;
    state = std::move(battleAfter);
    me = std::move(meAfter);
    reportedLoss_.reset();
    clearRound();
    endView();
    show(r.text);
    session_.host.play(r.sound);
    session_.host.tell({GameEvent::battleLost});
    session_.clock.setPeriod(kBattlePeriodMs);
    session_.music.startMusic("sanguo");
}

// ------------------------------------------------------------------ the game clock

// The skill-choice limit and the playback.
void ClientBattle::tickBeforePause() {
    const PlayerRecord& me = session_.player;
    if (session_.host.listView() == skillChoiceView && mySkill.number() == 0 && me.waitStart > 0) {
        const int e = elapsed();
        if (e >= kHeartbeatAfter) session_.host.play("heartbeat");
        if (e >= kAutomaticAfter) chooseSkill(1);
    }
    if (session_.host.listView() == roundPlaybackView && !reportedLoss_) playStep(elapsed());
}

// The dispatch limit, the opponent's silence and the confirmation that does not come.
void ClientBattle::tickAfterPause() {
    PlayerRecord& me = session_.player;
    if (me.mode == 1 && session_.host.listView() == generalsView && myGeneral.number() == 0 && me.waitStart > 0 &&
        enemyGeneral.number() > 0) {
        const int e = elapsed();
        if (e >= kHeartbeatAfter) session_.host.play("heartbeat");
        if (e >= kAutomaticAfter && !autoDispatch()) return;
    }
    if (reportedLoss_ && me.waitStart > 0 && elapsed() >= kSilenceAfter) return leave(true);
    if (me.mode == 1 && session_.host.listView() != roundPlaybackView && myGeneral.number() > 0 && me.waitStart > 0 &&
        elapsed() >= kSilenceAfter) {
        // The battle is left whether or not the server hears of it.
        session_.host.send(buildMessage(MessageId::Timeout, {me.playerNumber, me.opponentNumber}));
        leave(true);
    }
}

// The first general goes out by himself, whatever his stamina. False when "06" could not be sent.
bool ClientBattle::autoDispatch() {
    PlayerRecord& me = session_.player;
    if (session_.myGenerals.empty()) return true;
    const GameObject& g = session_.myGenerals.front();
    myGeneral = g;
    state.activeGeneralIndex = 1;
    session_.host.playVoice(g, "hey");
    if (!session_.host.sendOrReport(
            buildRelay(MessageId::Dispatch, me.playerNumber, me.opponentNumber, {g.number()})))
        return false;
    beginEngagement();
    return true;
}

}  // namespace sanguo::client
