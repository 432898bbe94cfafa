// The server's events, the gatekeeper every message passes, and the dispatch by code.
#include "server/battlefield_server.h"
#include "server/backup.h"

#include <sodium.h>

#include <cassert>
#include <cstdlib>

#include "protocol/fields.h"

namespace sanguo {

BattlefieldServer::BattlefieldServer(Connections& connections, Random& random, ServerLog& log,
                                     std::vector<GameObject> generalRoster)
    : connections_(connections), random_(random), log_(log) {
    if (sodium_init() < 0) std::abort();  // no safe way to keep passwords without it
    state_.generalRoster = std::move(generalRoster);
}

void BattlefieldServer::sendTo(int number, const std::string& message) {
    if (!state_.playerRegistry.contains(number)) return;
    const std::string& connection = state_.playerRegistry.entry(number).connection;
    if (!connection.empty()) send(connection, message);
}

void BattlefieldServer::onMessage(const std::string& connection, std::string_view message) {
    std::optional<ParsedMessage> parsed = parseToServer(message);
    if (!parsed) return;  // a code or variant outside the game's list gets no reply
    Incoming in{connection, splitAtServer(message), *parsed, state_.index.byConnection(connection), std::nullopt};
    if (parsed->id() == MessageId::RelayEnvelope) in.relayed = parseRelay(in.split.P);
    if (admit(in)) dispatch(in);
#ifndef NDEBUG
    std::string broken = checkInvariants();
    assert(broken.empty() && "server state broken after a message");
#endif
}

// The code decides the handler, in the game's order: "01", "14", "15", "22", "25", "16", "18",
// "19", "20", "21", "24"; within "14" and "21" the variant.
void BattlefieldServer::dispatch(const Incoming& in) {
    switch (in.message.id()) {
        case MessageId::Login: handleLogin(in); break;
        case MessageId::PlayerListRequest: sendPlayerList(in); break;
        case MessageId::ChallengeRefusal: handleRefusal(in); break;
        case MessageId::NewsPageRequest: handleNewsPage(in); break;
        case MessageId::Registration: handleRegistration(in); break;
        case MessageId::ContinuedLogin: handleContinuedLogin(in); break;
        case MessageId::Timeout: handleTimeout(in); break;
        case MessageId::Challenge: handleChallenge(in, false); break;
        case MessageId::Acceptance: handleChallenge(in, true); break;
        case MessageId::RelayEnvelope: relayBattleMessage(in); break;
        case MessageId::Recruit: handleRecruit(in); break;
        case MessageId::SetPassword: handleSetPassword(in); break;
        case MessageId::CampUpdate: handleCampUpdate(in); break;
        case MessageId::EngagementReport:
        case MessageId::ModeReport: handleStateReport(in); break;
        case MessageId::Quit: handleQuit(in); break;
        default: break;
    }
}

// Every message passes here before its handler. A player number inside a message must name
// the sender's own entry; numbers of other players, generals and notices must lie in their
// tables; a report about a general is taken only from its owner. A message that fails is
// ignored whole.
bool BattlefieldServer::admit(const Incoming& in) {
    const ParsedMessage& m = in.message;
    auto ownNumber = [&](size_t field) { return in.sender != 0 && m.number(field) == in.sender; };
    auto ownsGeneral = [&](std::int64_t roster) {
        return state_.hasGeneral(static_cast<int>(roster)) && state_.general(static_cast<int>(roster)).owner() == in.sender;
    };
    switch (m.id()) {
        case MessageId::Login:
            return in.sender == 0;  // one entry per connection
        case MessageId::Registration:
            // a registered player cannot rename himself (and draw another first general)
            return in.sender == 0 || state_.playerRegistry.entry(in.sender).nickname.empty();
        case MessageId::ContinuedLogin:
            // only the fresh entry this connection just got may take an old record over
            return ownNumber(2) && state_.playerRegistry.entry(in.sender).nickname.empty();
        case MessageId::ChallengeRefusal:
        case MessageId::SetPassword:
        case MessageId::ModeReport:
            if (m.id() == MessageId::ModeReport && (m.number(1) < 0 || m.number(1) > 3)) return false;
            return ownNumber(0);
        case MessageId::EngagementReport:
        case MessageId::CampUpdate:
            return ownNumber(0) && ownsGeneral(m.number(1));
        case MessageId::Recruit:
            return in.sender != 0 && state_.hasGeneral(static_cast<int>(m.number(0)));
        case MessageId::Quit:
        case MessageId::Timeout:
            return ownNumber(0);
        case MessageId::RelayEnvelope:
            return admitRelay(in);
        default:
            return true;
    }
}

// A relay goes only to the sender's current opponent, except a record request (to anybody) and
// its answer (to a player who asked). A dispatched general must exist; an engagement result
// may only give away or bury a general of the sender's own.
bool BattlefieldServer::admitRelay(const Incoming& in) {
    const ParsedMessage& m = in.message;
    if (in.sender == 0 || m.number(0) != in.sender) return false;
    int addressee = static_cast<int>(m.number(1));
    if (!state_.playerRegistry.contains(addressee)) return false;
    const std::optional<ParsedMessage>& sub = in.relayed;
    const PlayerRecord& me = state_.playerRegistry.entry(in.sender);
    bool toOpponent = me.opponentNumber != 0 && me.opponentNumber == addressee;
    if (sub && sub->id() == MessageId::RecordRequest) return true;
    if (sub && sub->id() == MessageId::RecordText) {
        auto askers = recordAskers_.find(in.sender);
        return toOpponent || (askers != recordAskers_.end() && askers->second.count(addressee) > 0);
    }
    if (!toOpponent) return false;
    if (!sub) return true;
    std::int64_t v = sub->number(0);
    switch (sub->id()) {
        case MessageId::Dispatch:
            return state_.hasGeneral(static_cast<int>(v));
        case MessageId::EngagementResult: {
            if (v == 0) return true;
            std::int64_t general = v < 0 ? -v : v;
            return state_.hasGeneral(static_cast<int>(general)) &&
                   state_.general(static_cast<int>(general)).owner() == in.sender;
        }
        default:
            return true;
    }
}

void BattlefieldServer::onClientConnected(const std::string& connection) {
    send(connection, buildMessage(MessageId::Greeting));
}

// The entry loses its connection; a player who leaves a battle or an unanswered challenge
// pays the desertion fine.
void BattlefieldServer::onClientDisconnected(const std::string& connection) {
    int n = state_.index.byConnection(connection);
    if (n == 0) {
        log_.line("disconnect: " + connection + " (no player)");
        return;
    }
    state_.setConnection(n, std::string());
    PlayerRecord& e = state_.playerRegistry.entry(n);
    int fine = 0;
    if (e.mode == 1) {
        fine = 300;
        if (state_.hasGeneral(e.enemyGeneralNumber)) {
            const GameObject& g = state_.general(e.enemyGeneralNumber);
            fine = (g.maxStamina() + g.knowledge() + g.maxTroops() + g.force() + g.strategy() + 10 * g.skillCount()) / 2;
        }
        fine = std::min(fine, e.gold);
        if (fine < 0) fine = 0;  // a negative balance is never raised by a fine
        e.gold -= fine;
        e.mode = 0;
    }
    forgetPending(n);
    if (!e.nickname.empty()) state_.addNews(e.nickname + "离开了战场。");
    log_.line("disconnect: " + connection + " player " + std::to_string(n) +
              (e.nickname.empty() ? std::string() : " " + e.nickname) +
              (fine > 0 ? " (desertion fine " + std::to_string(fine) + ")" : std::string()));
#ifndef NDEBUG
    assert(checkInvariants().empty());
#endif
}

void BattlefieldServer::forgetPending(int number) {
    pendingChallenges_.erase(number);
    recordAskers_.erase(number);
}

bool BattlefieldServer::startHosting(int maxPlayers, std::string address, std::string hostName) {
    if (maxPlayers < 2 || maxPlayers > 100) return false;
    if (state_.hosting()) {
        state_.serverInfo.maxPlayers = maxPlayers;
        if (!address.empty()) state_.serverInfo.address = std::move(address);
        return true;
    }
    state_.serverInfo.hostName = hostName.empty() ? std::string("localhost") : std::move(hostName);
    state_.serverInfo.maxPlayers = maxPlayers;
    state_.serverInfo.address = std::move(address);
    state_.serverInfo.newsLog.front() =
        std::string(kGameTitle) + "战场建立成功！\r\n服务器地址：\r\n" + state_.serverInfo.address;
    state_.reindex();
    return true;
}

bool BattlefieldServer::setMaxPlayers(int maxPlayers) {
    if (maxPlayers < 2 || maxPlayers > 100) return false;
    state_.serverInfo.maxPlayers = maxPlayers;
    return true;
}

void BattlefieldServer::timerTick() {
    ++state_.tickCount;
    if (state_.requestPause > 0) --state_.requestPause;
    if (backup_ && backupDue(state_, backupPeriod_)) backup_(state_);
}

std::string BattlefieldServer::checkInvariants() const {
    const PlayerRegistry& reg = state_.playerRegistry;
    std::unordered_map<std::string, int> seen;
    for (int n = 1; n <= reg.count(); ++n) {
        const PlayerRecord& e = reg.entry(n);
        if (e.mode < 0 || e.mode > 3) return "entry " + std::to_string(n) + " has mode " + std::to_string(e.mode);
        if (!e.connection.empty() && !seen.emplace(e.connection, n).second)
            return "connection " + e.connection + " names two entries";
    }
    for (const GameObject& g : state_.generalRoster) {
        if (g.owner() > reg.count()) return "general " + std::to_string(g.number()) + " has no owner entry";
    }
    ServerState copy;
    copy.playerRegistry = reg;
    copy.reindex();
    if (!(copy.index == state_.index)) return "registry index out of step";
    return {};
}

}  // namespace sanguo
