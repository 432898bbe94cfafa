// The battle on the player's side: its start, sending generals into the field,
// and the entry points where the rest of the battle flow plugs in.

#include "client/client_battle.h"

#include "client/game_client.h"

namespace sanguo::client {

// ------------------------------------------------------------------ the messages a battle receives

// "1705": the battle begins.
void GameClient::handleBattleStarts(const ParsedMessage& m) {
    forget(Purpose::challenge);  // an open challenge question is void now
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

// ------------------------------------------------------------------ built

void ClientBattle::startBattle(int opponentNumber, const std::string& opponentNickname) {
    PlayerRecord& me = client_.localPlayer_;
    me.opponentNumber = opponentNumber;
    me.opponentNickname = opponentNickname;
    me.mode = 1;
    me.engagementsFought = 0;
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
    me.enemyGeneralNumber = rosterNumber;
    enemyGeneral = client_.generalRoster_[static_cast<size_t>(rosterNumber - 1)];
    client_.play("challenge");
    client_.playVoice(enemyGeneral, "shout");
    client_.ports_.clock.setPeriod(1000);
    me.waitStart = client_.tickCount_;
    if (myGeneral.number() > 0) beginEngagement();
}

// ------------------------------------------------------------------ battle flow to come
// Each of these is reached by the key, message or tick named in the header.
// Until the round resolution, the outcome and the playback are built they
// change nothing.

void ClientBattle::beginEngagement() {}
void ClientBattle::chooseSkill(int) {}
void ClientBattle::describeSkill(int) {}
void ClientBattle::onEnemySkill(int, int, int) {}
void ClientBattle::onEngagementResult(int) {}
void ClientBattle::onOpponentRetreated(int) {}
void ClientBattle::onEngagementConfirmed(int) {}
void ClientBattle::onOpponentGone() {}
void ClientBattle::requestFlight() {}
void ClientBattle::retreat() {}
void ClientBattle::tickBeforePause() {}
void ClientBattle::tickAfterPause() {}

}  // namespace sanguo::client
