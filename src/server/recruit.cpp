// Who owns which general: the first general of a new player, recruiting, and the camp update.
#include "protocol/fields.h"
#include "server/battlefield_server.h"
#include "server/rules.h"

namespace sanguo {

// Draws the first general for the player on this connection.
void BattlefieldServer::drawFirstGeneral(const std::string& connection) {
    const int drawn = findFreeGeneral(state_.generalRoster, random_, {.tries = 10000, .wellKnownFirst = true});
    int j = state_.index.byConnection(connection);
    if (j == 0 || drawn == 0) return;
    GameObject& general = state_.general(drawn);
    general.setOwner(j);
    state_.addNews(state_.playerRegistry.entry(j).nickname + "招到了" + general.name() + "。");
    send(connection, buildMessage(MessageId::GeneralJoins, {drawn}));
}

// "20": the player's general g goes looking for a free general r, who may refuse to come or may
// not fit in with the player's other generals. The fee is already paid.
void BattlefieldServer::handleRecruit(const Incoming& in) {
    const MessageNumbers& m = in.message;
    const int r = findFreeGeneral(state_.generalRoster, random_, {.tries = 1000});
    int j = in.sender;
    RegistryEntry& player = state_.playerRegistry.entry(j);
    player.gold = static_cast<std::int32_t>(m.number(Field::gold));
    if (r == 0) return send(in.connection, buildMessage(MessageId::Info, {"你一无所获！"}));
    const GameObject& recruiter = state_.general(static_cast<int>(m.number(Field::recruiter)));
    GameObject& target = state_.general(r);
    const std::int64_t rankSum = m.number(Field::rankSum);
    const int k = recruiter.faction() == target.faction() ? 12 : 8;
    const std::int64_t attraction = static_cast<std::int64_t>(recruiter.prestige()) * k / 10;
    std::int64_t resistance = random_.between(target.loyalty() / 2, target.loyalty());
    if (target.rank() >= 10) resistance += 30;
    if (attraction < resistance)
        return send(in.connection, buildMessage(MessageId::Info, {recruiter.name() + "找到了" + target.name() +
                                                                   "，可是对方拒绝加入。"}));
    if (rankSum + target.rank() >= 100)
        return send(in.connection,
                    buildMessage(MessageId::Info, {recruiter.name() + "找到了" + target.name() + "，可是手下的众将士却与" +
                                                   target.name() + "不合，最终还是没能容下他。"}));
    target.setOwner(j);
    state_.addNews(player.nickname + "招到了" + target.name() + "。");
    send(in.connection, buildMessage(MessageId::GeneralJoins, {r}));
}

// "21" + "03": after treating wounds or enlisting troops the player's general and gold change.
void BattlefieldServer::handleCampUpdate(const Incoming& in) {
    const MessageNumbers& m = in.message;
    GameObject& g = state_.general(static_cast<int>(m.number(Field::general)));
    reportGeneral(g, static_cast<std::int32_t>(m.number(Field::stamina)), static_cast<std::int32_t>(m.number(Field::troops)));
    state_.playerRegistry.entry(in.sender).gold = static_cast<std::int32_t>(m.number(Field::gold));
}

}  // namespace sanguo
