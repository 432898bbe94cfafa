// The player list, challenges and their answers, state reports, quitting and the time-out.
#include <algorithm>
#include "protocol/fields.h"
#include "server/battlefield_server.h"
#include "server/rules.h"

namespace sanguo {

// "14list": every player online with a nickname who is neither in a battle nor hidden, in
// registry order; a player in truce carries the mark "_免战".
void BattlefieldServer::handlePlayerListRequest(const Incoming& in) {
    std::vector<FieldValue> items;
    for (int n : state_.index.online()) {
        const RegistryEntry& e = state_.playerRegistry.entry(n);
        if (e.nickname.empty() || e.mode == 1 || e.mode == 3) continue;
        items.emplace_back(e.mode == 2 ? e.nickname + "_免战" : e.nickname);
        items.emplace_back(n);
    }
    send(in.connection, buildMessage(MessageId::PlayerList, items));
}

// "1411": the challenged player declines; the challenger is told.
void BattlefieldServer::handleChallengeRefusal(const Incoming& in) {
    state_.playerRegistry.entry(in.sender).mode = 0;
    pendingChallenges_.erase(in.sender);
    EntryNumbers named = state_.index.byExactNickname(state_.playerRegistry, in.text(Field::challenger));
    if (!named.empty())
        sendTo(named.front(), buildMessage(MessageId::Info, {"对方拒绝了你的挑战。"}));
}

// The player a challenge ("16") or an acceptance ("18") names. The game's search stops at the
// first position where both the sender and the named player are found, so it is the last entry
// with that nickname up to that position; 0 for nobody.
int BattlefieldServer::namedPlayer(const Incoming& in) const {
    EntryNumbers named = state_.index.byExactNickname(state_.playerRegistry, in.text(Field::nickname));
    if (named.empty() || in.sender == 0) return 0;
    auto stop = std::max(in.sender, named.front());
    return *std::prev(std::upper_bound(named.begin(), named.end(), stop));
}

// The sender is free again whatever comes; the named player must be online and free, else the
// sender is told why not.
bool BattlefieldServer::challengeable(const Incoming& in, int a) {
    if (a == 0) {
        send(in.connection, buildMessage(MessageId::Error, {"没有找到对方！"}));
        return false;
    }
    state_.playerRegistry.entry(in.sender).mode = 0;
    const RegistryEntry& pa = state_.playerRegistry.entry(a);
    if (pa.connection.empty()) {
        send(in.connection, buildMessage(MessageId::Info, {"对方已经离开战场。"}));
        return false;
    }
    if (pa.mode != 0) {
        send(in.connection, buildMessage(MessageId::TargetBusy, {pa.mode}));
        return false;
    }
    return true;
}

// "16": the sender challenges a free player, who is asked.
void BattlefieldServer::handleChallenge(const Incoming& in) {
    const int a = namedPlayer(in);
    if (!challengeable(in, a)) return;
    RegistryEntry& pb = state_.playerRegistry.entry(in.sender);
    RegistryEntry& pa = state_.playerRegistry.entry(a);
    pa.mode = 1;
    pendingChallenges_[a] = in.sender;
    send(pa.connection, buildMessage(MessageId::ChallengeForwarded, {pb.nickname}));
}

// "18": the sender accepts the challenge the named player really sent him; the battle starts.
void BattlefieldServer::handleAcceptance(const Incoming& in) {
    int a = namedPlayer(in);
    if (a != 0) {
        auto pending = pendingChallenges_.find(in.sender);
        if (pending == pendingChallenges_.end() || pending->second != a) a = 0;
        else pendingChallenges_.erase(pending);
    }
    // Accepted while another player was taking up this one's own challenge: he is fighting now,
    // and the challenger is told no.
    if (fighting(in.sender)) {
        if (a != 0) sendTo(a, buildMessage(MessageId::Info, {"对方拒绝了你的挑战。"}));
        return;
    }
    if (!challengeable(in, a)) return;
    RegistryEntry& pb = state_.playerRegistry.entry(in.sender);
    RegistryEntry& pa = state_.playerRegistry.entry(a);
    pa.mode = 1;
    pb.mode = 1;
    pb.opponentNumber = a;
    pa.opponentNumber = in.sender;
    retreatedOn_.erase(a);
    retreatedOn_.erase(in.sender);
    send(pb.connection, buildMessage(MessageId::BattleStarts, {a, pa.nickname}));
    send(pa.connection, buildMessage(MessageId::BattleStarts, {in.sender, pb.nickname}));
    state_.addNews(pa.nickname + "对" + pb.nickname + "之战开始！");
}

// "21" + "04": normal, truce or hidden.
void BattlefieldServer::handleModeReport(const Incoming& in) {
    state_.playerRegistry.entry(in.sender).mode = static_cast<std::int32_t>(in.message.number(Field::mode));
}

// "21" + "02": a general's state, gold and score after an engagement.
void BattlefieldServer::handleEngagementReport(const Incoming& in) {
    const MessageNumbers& m = in.message;
    RegistryEntry& player = state_.playerRegistry.entry(in.sender);
    GameObject& g = state_.general(static_cast<int>(m.number(Field::general)));
    // a general lost in the engagement is no longer the sender's to report on
    if (g.owner() == in.sender)
        reportGeneral(g, static_cast<std::int32_t>(m.number(Field::stamina)), static_cast<std::int32_t>(m.number(Field::troops)));
    player.gold = static_cast<std::int32_t>(m.number(Field::gold));
    player.score = static_cast<std::int32_t>(m.number(Field::score));
}

// "24": a player without generals leaves the battlefield for good; his last opponent is told.
void BattlefieldServer::handleQuit(const Incoming& in) {
    const int a = in.sender;
    RegistryEntry& pa = state_.playerRegistry.entry(a);
    // only the sender's own opponent may be named
    const int b = static_cast<int>(in.message.number(Field::opponent));
    const bool opponentNamed = b != 0 && b == pa.opponentNumber && state_.playerRegistry.contains(b);
    state_.addNews(pa.nickname + "一败涂地，退出" + std::string(kGameTitle) + "战场 。");
    log_.line("quit: " + in.connection + " player " + std::to_string(a) + " " + pa.nickname + " has no general left");
    state_.setConnection(a, std::string());
    state_.setNickname(a, std::string());
    state_.setDiskId(a, std::string());
    state_.playerRegistry.entry(a).mode = 0;
    forgetPending(a);
    if (opponentNamed) {
        state_.playerRegistry.entry(b).mode = 0;
        sendTo(b, buildMessage(MessageId::OpponentGone));
    }
    connections_.close(in.connection);
}

// "25": the sender's opponent has not answered for 45 seconds and is disconnected.
void BattlefieldServer::handleTimeout(const Incoming& in) {
    RegistryEntry& pa = state_.playerRegistry.entry(in.sender);
    pa.mode = 0;
    const int b = static_cast<int>(in.message.number(Field::opponent));
    if (b == 0 || b != pa.opponentNumber || !state_.playerRegistry.contains(b)) return;
    const std::string& connection = state_.playerRegistry.entry(b).connection;
    if (!connection.empty()) connections_.close(connection);
}

}  // namespace sanguo
