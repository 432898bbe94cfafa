// The relay of battle messages between two players, and the bookkeeping of the three
// sub-messages the server reads on the way: a general sent into the field, an engagement
// lost, a retreat.
#include "protocol/fields.h"
#include "server/battlefield_server.h"

namespace sanguo {

void BattlefieldServer::clearBattleState(int number) {
    PlayerRecord& e = state_.playerRegistry.entry(number);
    e.mode = 0;
    e.opponentNumber = 0;
    e.enemyGeneralNumber = 0;
}

// "19": A (the sender) to B; P = sub-code + data, forwarded byte for byte.
void BattlefieldServer::relayBattleMessage(const Incoming& in) {
    const int a = in.sender;
    const int b = static_cast<int>(in.message.number(1));
    PlayerRecord& pa = state_.playerRegistry.entry(a);
    PlayerRecord& pb = state_.playerRegistry.entry(b);
    if (pa.connection.empty() || pb.connection.empty()) {
        clearBattleState(a);
        clearBattleState(b);
        return send(in.connection, buildMessage(MessageId::OpponentGone));
    }
    send(pb.connection, forwardRelay(in.split.A, in.split.P));
    const std::optional<ParsedMessage>& sub = in.relayed;
    if (!sub) return;
    const std::int64_t v = sub->number(0);
    switch (sub->id()) {
        case MessageId::RecordRequest:
            recordAskers_[b].insert(a);
            break;
        case MessageId::RecordText: {
            auto askers = recordAskers_.find(a);
            if (askers != recordAskers_.end()) {
                askers->second.erase(b);
                if (askers->second.empty()) recordAskers_.erase(askers);
            }
            break;
        }
        case MessageId::Dispatch:
            pb.enemyGeneralNumber = static_cast<std::int32_t>(v);
            break;
        case MessageId::EngagementResult: {
            std::string line = pb.nickname + "胜了" + pa.nickname + "一阵。";
            if (v == 0) {
                line += pa.nickname + "鸣金收兵。";
            } else if (v < 0) {
                GameObject& fallen = state_.general(static_cast<int>(-v));
                fallen.setOwner(0);
                fallen.setStamina(0);
                line += fallen.name() + "阵亡。";
            } else {
                GameObject& captured = state_.general(static_cast<int>(v));
                captured.setOwner(b);
                captured.setStamina(1);
                captured.setTroops(0);
                line += captured.name() + "归降了" + pb.nickname + "。";
            }
            state_.addNews(std::move(line));
            pa.enemyGeneralNumber = 0;
            pb.enemyGeneralNumber = 0;
            send(in.connection, buildMessage(MessageId::EngagementConfirmed, {v}));
            break;
        }
        case MessageId::Retreat:
            pa.gold = static_cast<std::int32_t>(v);
            clearBattleState(a);
            clearBattleState(b);
            state_.addNews(pb.nickname + "打败了" + pa.nickname + "！");
            break;
        default:
            break;
    }
}

}  // namespace sanguo
