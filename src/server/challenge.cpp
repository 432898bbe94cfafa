// The player list, challenges and their answers, state reports, quitting and the time-out.
#include <algorithm>
#include "protocol/fields.h"
#include "server/battlefield_server.h"

namespace sanguo {

// "14list": every player online with a nickname who is neither in a battle nor hidden, in
// registry order; a player in truce carries the mark "_免战".
void BattlefieldServer::sendPlayerList(const Incoming& in) {
    std::vector<FieldValue> items;
    for (int n : state_.index.online()) {
        const PlayerRecord& e = state_.playerRegistry.entry(n);
        if (e.nickname.empty() || e.mode == 1 || e.mode == 3) continue;
        items.emplace_back(e.mode == 2 ? e.nickname + "_免战" : e.nickname);
        items.emplace_back(n);
    }
    send(in.connection, buildMessage(MessageId::PlayerList, items));
}

// "1411": the challenged player declines; the challenger is told.
void BattlefieldServer::handleRefusal(const Incoming& in) {
    state_.playerRegistry.entry(in.sender).mode = 0;
    pendingChallenges_.erase(in.sender);
    EntryNumbers named = state_.index.byExactNickname(state_.playerRegistry, in.message.text(1));
    if (!named.empty())
        sendTo(named.front(), buildMessage(MessageId::Info, {"对方拒绝了你的挑战。"}));
}

// "16" (challenge) and "18" (acceptance). The sender b names a: for a challenge its target, for
// an acceptance the player whose challenge he accepts.
void BattlefieldServer::handleChallenge(const Incoming& in, bool acceptance) {
    const std::string& name = in.message.text(0);
    EntryNumbers named = state_.index.byExactNickname(state_.playerRegistry, name);
    int b = in.sender;
    int a = 0;
    if (!named.empty() && b != 0) {
        // The game's search stops at the first position where both are found, so a is the
        // last entry with that nickname up to that position.
        auto stop = std::max(b, named.front());
        auto it = std::upper_bound(named.begin(), named.end(), stop);
        a = *std::prev(it);
    }
    // An acceptance is taken only for a challenge that a really sent to b.
    if (acceptance && a != 0) {
        auto pending = pendingChallenges_.find(b);
        if (pending == pendingChallenges_.end() || pending->second != a) a = 0;
        else pendingChallenges_.erase(pending);
    }
    if (b == 0 || a == 0) return send(in.connection, buildMessage(MessageId::Error, {"没有找到对方！"}));
    PlayerRecord& pb = state_.playerRegistry.entry(b);
    PlayerRecord& pa = state_.playerRegistry.entry(a);
    pb.mode = 0;
    if (pa.connection.empty()) return send(in.connection, buildMessage(MessageId::Info, {"对方已经离开战场。"}));
    if (pa.mode != 0) return send(in.connection, buildMessage(MessageId::TargetBusy, {pa.mode}));
    if (!acceptance) {
        pa.mode = 1;
        pendingChallenges_[a] = b;
        return send(pa.connection, buildMessage(MessageId::ChallengeForwarded, {pb.nickname}));
    }
    pa.mode = 1;
    pb.mode = 1;
    pb.opponentNumber = a;
    pa.opponentNumber = b;
    send(pb.connection, buildMessage(MessageId::BattleStarts, {a, pa.nickname}));
    send(pa.connection, buildMessage(MessageId::BattleStarts, {b, pb.nickname}));
    state_.addNews(pa.nickname + "对" + pb.nickname + "之战开始！");
}

// "21" + "02": a general's state, gold and score after an engagement; "21" + "04": the mode.
void BattlefieldServer::handleStateReport(const Incoming& in) {
    const ParsedMessage& m = in.message;
    PlayerRecord& player = state_.playerRegistry.entry(in.sender);
    if (m.id() == MessageId::ModeReport) {
        player.mode = static_cast<std::int32_t>(m.number(1));
        return;
    }
    GameObject& g = state_.general(static_cast<int>(m.number(1)));
    g.setStamina(static_cast<std::int32_t>(m.number(2)));
    g.setTroops(static_cast<std::int32_t>(m.number(3)));
    player.gold = static_cast<std::int32_t>(m.number(4));
    player.score = static_cast<std::int32_t>(m.number(5));
}

// "24": a player without generals leaves the battlefield for good; his last opponent is told.
void BattlefieldServer::handleQuit(const Incoming& in) {
    const int a = in.sender;
    PlayerRecord& pa = state_.playerRegistry.entry(a);
    // only the sender's own opponent may be named
    const int b = static_cast<int>(in.message.number(1));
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
    PlayerRecord& pa = state_.playerRegistry.entry(in.sender);
    pa.mode = 0;
    const int b = static_cast<int>(in.message.number(1));
    if (b == 0 || b != pa.opponentNumber || !state_.playerRegistry.contains(b)) return;
    const std::string& connection = state_.playerRegistry.entry(b).connection;
    if (!connection.empty()) connections_.close(connection);
}

}  // namespace sanguo
