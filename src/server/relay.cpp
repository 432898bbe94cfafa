// The relay of battle messages between two players, and the bookkeeping of the three
// sub-messages the server reads on the way: a general sent into the field, an engagement
// lost, a retreat.
#include <algorithm>

#include "protocol/fields.h"
#include "server/battlefield_server.h"
#include "server/rules.h"

namespace sanguo {

void BattlefieldServer::clearBattleState(int number) {
    RegistryEntry& e = state_.playerRegistry.entry(number);
    e.mode = 0;
    e.opponentNumber = 0;
    e.enemyGeneralNumber = 0;
}

// "19": A (the sender) to B; P = sub-code + data, forwarded byte for byte, then booked.
void BattlefieldServer::relayBattleMessage(const Incoming& in) {
    const int a = in.sender;
    const int b = static_cast<int>(in.message.number(Field::addressee));
    if (in.relayed && in.relayed->id() == MessageId::Retreat && !toOpponent(in)) return noteCrossedRetreat(in);
    const std::string& toB = state_.playerRegistry.entry(b).connection;
    if (state_.playerRegistry.entry(a).connection.empty() || toB.empty()) {
        clearBattleState(a);
        clearBattleState(b);
        return send(in.connection, buildMessage(MessageId::OpponentGone));
    }
    forwardRelay(forwarded_, in.split.A, in.split.P);
    send(toB, forwarded_);
    const Route* sub = in.relayed ? relayRouteOf(in.relayed->id()) : nullptr;
    if (sub) (this->*sub->handle)(in);
}

// "01": the asked player may answer this asker with "04".
void BattlefieldServer::noteRecordRequest(const Incoming& in) {
    int& open = recordAskers_[static_cast<int>(in.message.number(Field::addressee))][in.sender];
    open = std::min(open + 1, kMaxOpenRecordRequests);
}

// "04": the asker has his answer.
void BattlefieldServer::noteRecordText(const Incoming& in) {
    auto askers = recordAskers_.find(in.sender);
    if (askers == recordAskers_.end()) return;
    auto asker = askers->second.find(static_cast<int>(in.message.number(Field::addressee)));
    if (asker != askers->second.end() && --asker->second == 0) askers->second.erase(asker);
    if (askers->second.empty()) recordAskers_.erase(askers);
}

// "06": the general the addressee now faces.
void BattlefieldServer::noteDispatch(const Incoming& in) {
    RegistryEntry& pb = state_.playerRegistry.entry(static_cast<int>(in.message.number(Field::addressee)));
    pb.enemyGeneralNumber = static_cast<std::int32_t>(in.relayed->number(Field::general));
}

// "08": the sender lost an engagement; the roster and the news follow, the sender is confirmed.
void BattlefieldServer::noteEngagementResult(const Incoming& in) {
    const int b = static_cast<int>(in.message.number(Field::addressee));
    RegistryEntry& pa = state_.playerRegistry.entry(in.sender);
    RegistryEntry& pb = state_.playerRegistry.entry(b);
    const std::int64_t v = in.relayed->number(Field::result);
    // Both generals may go down in one round: the report that comes second finds the winner
    // no longer facing the general it names (the first report ended the engagement for both).
    const bool winnerStillStands = pb.enemyGeneralNumber == (v < 0 ? -v : v);
    state_.addNews(applyEngagementResult(state_, v, in.sender, b, winnerStillStands));
    pa.lostGeneralNumber = static_cast<std::int32_t>(v < 0 ? -v : v);
    pa.enemyGeneralNumber = 0;
    pb.enemyGeneralNumber = 0;
    send(in.connection, buildMessage(MessageId::EngagementConfirmed, {v}));
}

// "09": the sender retreats and pays for it; the battle is over for both.
void BattlefieldServer::noteRetreat(const Incoming& in) {
    const int b = static_cast<int>(in.message.number(Field::addressee));
    RegistryEntry& pa = state_.playerRegistry.entry(in.sender);
    pa.gold = static_cast<std::int32_t>(in.relayed->number(Field::gold));
    clearBattleState(in.sender);
    clearBattleState(b);
    retreatedOn_[b] = in.sender;
    state_.addNews(state_.playerRegistry.entry(b).nickname + "打败了" + pa.nickname + "！");
}

// A retreat sent before the sender heard of his opponent's: the battle is already over and the
// other side has left it, so nothing goes on; the penalty he paid is kept.
void BattlefieldServer::noteCrossedRetreat(const Incoming& in) {
    state_.playerRegistry.entry(in.sender).gold = static_cast<std::int32_t>(in.relayed->number(Field::gold));
    retreatedOn_.erase(in.sender);
}

}  // namespace sanguo
