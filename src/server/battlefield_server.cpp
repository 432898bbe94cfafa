// The server's events, the gatekeeper every message passes, and the dispatch by code.
#include "server/battlefield_server.h"
#include "server/backup.h"
#include "server/queued_password_hasher.h"
#include "server/rules.h"

#include <cassert>
#include <cstdlib>

#include "protocol/fields.h"

namespace sanguo {

BattlefieldServer::BattlefieldServer(Connections& connections, Random& random, ServerLog& log,
                                     std::vector<GameObject> generalRoster)
    : connections_(connections),
      random_(random),
      log_(log),
      ownHasher_(std::make_unique<QueuedPasswordHasher>()),
      hasher_(ownHasher_.get()) {
    state_.generalRoster = std::move(generalRoster);
}

BattlefieldServer::~BattlefieldServer() = default;

void BattlefieldServer::sendTo(int number, const std::string& message) {
    if (!state_.playerRegistry.contains(number)) return;
    const std::string& connection = state_.playerRegistry.entry(number).connection;
    if (!connection.empty()) send(connection, message);
}

// The server's messages in the game's order of dispatch ("01", "14", "15", "22", "25", "16", "18",
// "19", "20", "21", "24"): each with the gate that ties it to its sender and the handler named
// after it. A message without a row gets no reply.
const std::vector<BattlefieldServer::Route>& BattlefieldServer::routes() {
    using S = BattlefieldServer;
    static const std::vector<Route> table = {
        {MessageId::Login, &S::fromNewConnection, &S::handleLogin},
        {MessageId::PlayerListRequest, &S::fromAnyone, &S::handlePlayerListRequest},
        {MessageId::ChallengeRefusal, &S::fromOwnNumber, &S::handleChallengeRefusal},
        {MessageId::NewsPageRequest, &S::fromAnyone, &S::handleNewsPageRequest},
        {MessageId::Registration, &S::fromUnregistered, &S::handleRegistration},
        {MessageId::ContinuedLogin, &S::fromFreshEntry, &S::handleContinuedLogin},
        {MessageId::Timeout, &S::fromOwnNumber, &S::handleTimeout},
        {MessageId::Challenge, &S::fromAnyone, &S::handleChallenge},
        {MessageId::Acceptance, &S::fromAnyone, &S::handleAcceptance},
        {MessageId::RelayEnvelope, &S::fromRelaySender, &S::relayBattleMessage, false},
        {MessageId::Recruit, &S::fromPlayer, &S::handleRecruit},
        {MessageId::SetPassword, &S::fromOwnNumber, &S::handleSetPassword},
        {MessageId::EngagementReport, &S::fromOwnerOrLoserOfGeneral, &S::handleEngagementReport},
        {MessageId::CampUpdate, &S::fromOwnerOfGeneral, &S::handleCampUpdate},
        {MessageId::ModeReport, &S::fromOwnNumber, &S::handleModeReport},
        {MessageId::Quit, &S::fromOwnNumber, &S::handleQuit},
    };
    return table;
}

// The relayed sub-messages: who may send each to whom, and what the server notes on the way.
// A sub-code without a row goes to the sender's opponent untouched.
const std::vector<BattlefieldServer::Route>& BattlefieldServer::relayRoutes() {
    using S = BattlefieldServer;
    static const std::vector<Route> table = {
        {MessageId::RecordRequest, &S::toAnybody, &S::noteRecordRequest},
        {MessageId::RecordText, &S::toOpponentOrAsker, &S::noteRecordText},
        {MessageId::Dispatch, &S::toOpponent, &S::noteDispatch},
        {MessageId::EngagementResult, &S::toOpponentOwnGeneral, &S::noteEngagementResult},
        {MessageId::Retreat, &S::toOpponentOrRetreated, &S::noteRetreat},
    };
    return table;
}

const BattlefieldServer::Route* BattlefieldServer::routeOf(MessageId id) {
    for (const Route& r : routes())
        if (r.id == id) return &r;
    return nullptr;
}

const BattlefieldServer::Route* BattlefieldServer::relayRouteOf(MessageId id) {
    for (const Route& r : relayRoutes())
        if (r.id == id) return &r;
    return nullptr;
}

DomainLimits BattlefieldServer::limits() const {
    DomainLimits l;
    l.players = state_.playerRegistry.count();
    l.generals = static_cast<int>(state_.generalRoster.size());
    return l;
}

void BattlefieldServer::onMessage(const std::string& connection, std::string_view message) {
    auto held = held_.find(connection);
    if (held == held_.end()) {
        handleMessage(connection, message);
    } else if (held->second.waiting.size() < kMaxHeldMessages) {
        held->second.waiting.emplace_back(message);
    } else {
        log_.line("connection cut: " + connection + " sent over " + std::to_string(kMaxHeldMessages) +
                  " messages while its password was checked");
        held_.erase(held);
        connections_.close(connection);
    }
    if (hasher_ == ownHasher_.get()) ownHasher_->finishAll();
}

std::uint64_t BattlefieldServer::hold(const std::string& connection) {
    Held& h = held_[connection];
    h.awaiting = true;
    h.ticket = ++nextTicket_;
    return h.ticket;
}

bool BattlefieldServer::resumes(const std::string& connection, std::uint64_t ticket) {
    auto it = held_.find(connection);
    if (it == held_.end() || !it->second.awaiting || it->second.ticket != ticket) return false;
    it->second.awaiting = false;
    return true;
}

void BattlefieldServer::release(const std::string& connection) {
    for (auto it = held_.find(connection); it != held_.end(); it = held_.find(connection)) {
        if (it->second.awaiting) return;
        if (it->second.waiting.empty()) {
            held_.erase(it);
            return;
        }
        const std::string message = std::move(it->second.waiting.front());
        it->second.waiting.pop_front();
        handleMessage(connection, message);
    }
}

void BattlefieldServer::handleMessage(const std::string& connection, std::string_view message) {
    const std::optional<MessageNumbers> numbers = readNumbersToServer(message);
    if (!numbers) return;  // a code or variant outside the game's list gets no reply
    const Route* route = routeOf(numbers->id());
    if (!route) return;
    std::optional<ParsedMessage> parsed;
    if (route->readsTexts) parsed = parseToServer(message);
    Incoming in{connection,    splitAtServer(message), *numbers, parsed ? &*parsed : nullptr,
                state_.index.byConnection(connection), std::nullopt};
    // A relay's sub-message is read for its numbers too: the server passes its texts on unread.
    if (numbers->id() == MessageId::RelayEnvelope) in.relayed = readRelayNumbers(in.split.P);
    if (admit(in, *route)) (this->*route->handle)(in);
#ifndef NDEBUG
    std::string broken = checkInvariants();
    assert(broken.empty() && "server state broken after a message");
#endif
}

// Every message passes here before its handler: every number in it must lie in its table
// (players, generals, notices, modes), then the message's own gate ties it to its sender.
// A message that fails is ignored whole.
bool BattlefieldServer::admit(const Incoming& in, const Route& route) const {
    const DomainLimits l = limits();
    if (outOfDomain(in.message, l)) return false;
    if (in.relayed && outOfDomain(*in.relayed, l)) return false;
    return (this->*route.gate)(in);
}

bool BattlefieldServer::fromAnyone(const Incoming&) const { return true; }

// One entry per connection.
bool BattlefieldServer::fromNewConnection(const Incoming& in) const { return in.sender == 0; }

bool BattlefieldServer::fromPlayer(const Incoming& in) const { return in.sender != 0; }

// A registered player cannot rename himself (and draw another first general).
bool BattlefieldServer::fromUnregistered(const Incoming& in) const {
    return in.sender == 0 || state_.playerRegistry.entry(in.sender).nickname.empty();
}

// The player number inside the message names the sender's own entry.
bool BattlefieldServer::fromOwnNumber(const Incoming& in) const {
    return in.sender != 0 && in.message.number(Field::playerNumber) == in.sender;
}

// Only the fresh entry this connection just got may take an old record over.
bool BattlefieldServer::fromFreshEntry(const Incoming& in) const {
    return fromOwnNumber(in) && state_.playerRegistry.entry(in.sender).nickname.empty();
}

// A report about a general is taken only from its owner.
bool BattlefieldServer::fromOwnerOfGeneral(const Incoming& in) const {
    const int general = static_cast<int>(in.message.number(Field::general));
    return fromOwnNumber(in) && state_.general(general).owner() == in.sender;
}

// The report after an engagement may also name the general the sender has just lost in it.
bool BattlefieldServer::fromOwnerOrLoserOfGeneral(const Incoming& in) const {
    const int general = static_cast<int>(in.message.number(Field::general));
    return fromOwnerOfGeneral(in) ||
           (fromOwnNumber(in) && general == state_.playerRegistry.entry(in.sender).lostGeneralNumber);
}

// The envelope names its sender truthfully; then the sub-message's own rule decides the addressee.
bool BattlefieldServer::fromRelaySender(const Incoming& in) const {
    if (in.sender == 0 || in.message.number(Field::sender) != in.sender) return false;
    const Route* sub = in.relayed ? relayRouteOf(in.relayed->id()) : nullptr;
    return sub ? (this->*sub->gate)(in) : toOpponent(in);
}

bool BattlefieldServer::toAnybody(const Incoming&) const { return true; }

// An opponent who is online must be fighting the sender too: the number of a player who left
// may have gone to a newcomer since.
bool BattlefieldServer::toOpponent(const Incoming& in) const {
    const int opponent = state_.playerRegistry.entry(in.sender).opponentNumber;
    if (opponent == 0 || opponent != in.message.number(Field::addressee)) return false;
    const RegistryEntry& other = state_.playerRegistry.entry(opponent);
    return other.connection.empty() || other.opponentNumber == in.sender;
}

// A retreat goes to the opponent, or to the player who retreated first while this one was
// retreating too.
bool BattlefieldServer::toOpponentOrRetreated(const Incoming& in) const {
    return toOpponent(in) || crossedRetreat(in);
}

bool BattlefieldServer::crossedRetreat(const Incoming& in) const {
    auto it = retreatedOn_.find(in.sender);
    return it != retreatedOn_.end() && it->second == in.message.number(Field::addressee) &&
           state_.playerRegistry.entry(in.sender).opponentNumber == 0;
}

// Two players in the same battle, each the other's opponent (never a connection without a player).
bool BattlefieldServer::fighting(int number) const {
    if (!state_.playerRegistry.contains(number)) return false;
    const RegistryEntry& e = state_.playerRegistry.entry(number);
    if (e.mode != 1 || e.opponentNumber == 0 || !state_.playerRegistry.contains(e.opponentNumber)) return false;
    const RegistryEntry& other = state_.playerRegistry.entry(e.opponentNumber);
    return other.mode == 1 && other.opponentNumber == number;
}

// The answer to a record request goes to the opponent or to a player who asked.
bool BattlefieldServer::toOpponentOrAsker(const Incoming& in) const {
    auto askers = recordAskers_.find(in.sender);
    return toOpponent(in) ||
           (askers != recordAskers_.end() && askers->second.count(static_cast<int>(in.message.number(Field::addressee))) > 0);
}

// An engagement result may only give away or bury a general of the sender's own.
bool BattlefieldServer::toOpponentOwnGeneral(const Incoming& in) const {
    if (!toOpponent(in)) return false;
    const std::int64_t v = in.relayed->number(Field::result);
    return v == 0 || state_.general(static_cast<int>(v < 0 ? -v : v)).owner() == in.sender;
}

void BattlefieldServer::Arrivals::add(const std::string& connection, long long tick) {
    remove(connection);
    seqOf_[connection] = next_;
    bySeq_.emplace(next_++, std::make_pair(connection, tick));
}

bool BattlefieldServer::Arrivals::remove(const std::string& connection) {
    auto it = seqOf_.find(connection);
    if (it == seqOf_.end()) return false;
    bySeq_.erase(it->second);
    seqOf_.erase(it);
    return true;
}

// A newcomer is greeted; when too many connections already wait for their login, the oldest of
// them makes room.
void BattlefieldServer::onClientConnected(const std::string& connection) {
    const std::size_t room =
        static_cast<std::size_t>(std::max(1, connectionLimits_.waitingPerPlayer * std::max(2, state_.serverInfo.maxPlayers)));
    while (withoutLogin_.size() >= room) {
        const std::string oldest = withoutLogin_.oldest()->first;
        withoutLogin_.remove(oldest);
        log_.line("connection closed: " + oldest + " (the oldest of " + std::to_string(room) +
                  " connections without a login)");
        connections_.close(oldest);
    }
    withoutLogin_.add(connection, state_.tickCount);
    send(connection, buildMessage(MessageId::Greeting));
}

void BattlefieldServer::closeLateConnections() {
    const long long now = state_.tickCount;
    while (const auto* o = withoutLogin_.oldest()) {
        if (now - o->second <= connectionLimits_.loginSeconds) break;
        const std::string connection = o->first;
        withoutLogin_.remove(connection);
        log_.line("connection closed: " + connection + " (no login within " +
                  std::to_string(connectionLimits_.loginSeconds) + " s)");
        connections_.close(connection);
    }
    while (const auto* o = withoutNickname_.oldest()) {
        if (now - o->second <= connectionLimits_.nicknameSeconds) break;
        const std::string connection = o->first;
        withoutNickname_.remove(connection);
        const int n = state_.index.byConnection(connection);
        if (n == 0 || !state_.playerRegistry.entry(n).nickname.empty()) continue;
        log_.line("connection closed: " + connection + " (no nickname within " +
                  std::to_string(connectionLimits_.nicknameSeconds) + " s)");
        connections_.close(connection);
    }
}

// The entry loses its connection; a player who leaves a battle or an unanswered challenge
// pays the desertion fine.
void BattlefieldServer::onClientDisconnected(const std::string& connection) {
    held_.erase(connection);  // what it sent while its password was checked goes with it
    withoutLogin_.remove(connection);
    withoutNickname_.remove(connection);
    int n = state_.index.byConnection(connection);
    if (n == 0) {
        log_.line("disconnect: " + connection + " (no player)");
        return;
    }
    state_.setConnection(n, std::string());
    RegistryEntry& e = state_.playerRegistry.entry(n);
    int fine = 0;
    if (e.mode == 1) {
        fine = desertionFine(e, state_.hasGeneral(e.enemyGeneralNumber) ? &state_.general(e.enemyGeneralNumber) : nullptr);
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
    retreatedOn_.erase(number);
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
    closeLateConnections();
    if (state_.tickCount % 60 == 0) guesses_.forgetOld(state_.tickCount);
    if (backup_ && backupDue(state_, backupPeriod_)) backup_(state_);
}

std::string BattlefieldServer::checkInvariants() const {
    const PlayerRegistry& reg = state_.playerRegistry;
    std::unordered_map<std::string, int> seen;
    for (int n = 1; n <= reg.count(); ++n) {
        const RegistryEntry& e = reg.entry(n);
        if (e.mode < 0 || e.mode > 3) return "entry " + std::to_string(n) + " has mode " + std::to_string(e.mode);
        if (!e.connection.empty() && !seen.emplace(e.connection, n).second)
            return "connection " + e.connection + " names two entries";
    }
    for (const GameObject& g : state_.generalRoster) {
        if (g.owner() > reg.count()) return "general " + std::to_string(g.number()) + " has no owner entry";
        if (g.stamina() <= 0 && g.owner() != 0)
            return "dead general " + std::to_string(g.number()) + " has owner " + std::to_string(g.owner());
    }
    ServerState copy;
    copy.playerRegistry = reg;
    copy.reindex();
    if (!(copy.index == state_.index)) return "registry index out of step";
    return {};
}

}  // namespace sanguo
