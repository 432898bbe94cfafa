#pragma once
// The battlefield server: the registry of players, who owns which general,
// challenges and relay, news and notices. It takes one event at a time and
// acts only through its ports.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "data/game_info.h"
#include "data/game_object.h"
#include "data/roster.h"
#include "ports/connections.h"
#include "ports/password_hasher.h"
#include "ports/random.h"
#include "protocol/messages.h"
#include "server/password_guesses.h"
#include "server/server_state.h"

namespace sanguo {

class QueuedPasswordHasher;

// What became of the host's broadcast of a notice. Converts to true when it was sent.
struct NoticeOutcome {
    enum Kind { Sent, Busy, Refused, NoSuchNotice } kind = Sent;
    std::string text;  // the refusal to show the host (with the sound "ban"); empty otherwise
    explicit operator bool() const { return kind == Sent; }
};

// How long a connection may take to log in and to name itself, and how many connections may
// wait for their login at once.
struct ConnectionLimits {
    int loginSeconds = 30;      // from the connection to its accepted login ("01")
    int nicknameSeconds = 120;  // from the login to the nickname (registration or continued game)
    int waitingPerPlayer = 4;   // connections without a login: at most this many per player of the limit
};

class BattlefieldServer {
public:
    // The roster is the full general roster unless a test passes a small one.
    BattlefieldServer(Connections& connections, Random& random, ServerLog& log,
                      std::vector<GameObject> generalRoster = buildGeneralRoster());
    ~BattlefieldServer();

    // Where passwords are hashed and checked. Without one the server does that work itself at
    // the end of the event that asked for it (as the older tests expect); a program gives it
    // worker threads so that nobody waits for another player's password.
    void setPasswordHasher(PasswordHasher& hasher) { hasher_ = &hasher; }
    // A connection whose password is being checked has its later messages held, in order,
    // until the answer is in; one that sends more than this meanwhile is cut off.
    static constexpr std::size_t kMaxHeldMessages = 256;

    // Host actions. The player limit must lie from 2 to 100; a limit outside is refused (false).
    // Starting again while hosting only changes the limit and, when given, the address; it never
    // touches the registry. A backup restored into state() before the start is indexed by it;
    // one restored later needs state().reindex().
    bool startHosting(int maxPlayers, std::string address, std::string hostName);
    bool setMaxPlayers(int maxPlayers);
    // Broadcasts notice k (1-based) to every connection with a registry entry.
    NoticeOutcome broadcastNotice(int k);
    // Called every 60th tick while hosting with at least one registry entry (the backup).
    // A shorter period is for tests only.
    void setBackupHandler(std::function<void(ServerState&)> handler, int periodTicks = 60) {
        backup_ = std::move(handler);
        backupPeriod_ = periodTicks;
    }

    // Connections slower than these are closed (counted in ticks of a second); when too many
    // wait for their login, the oldest of them is closed for a newcomer.
    void setConnectionLimits(ConnectionLimits limits) { connectionLimits_ = limits; }
    const ConnectionLimits& connectionLimits() const { return connectionLimits_; }

    // Events
    void onClientConnected(const std::string& connection);
    // Messages are handled in the order they came on their connection; see kMaxHeldMessages.
    // One whole message (GBK bytes, framing removed) from a connection.
    void onMessage(const std::string& connection, std::string_view message);
    void onClientDisconnected(const std::string& connection);
    void timerTick();

    ServerState& state() { return state_; }
    const ServerState& state() const { return state_; }

    // The sanity of the state: each connection names at most one entry, every owner is a
    // valid entry or 0 or below, a dead general has owner 0, every mode is 0..3, the index
    // matches the registry. Empty when sound, else what is wrong. Run after every event in
    // debug builds.
    std::string checkInvariants() const;

    // True when the server has a handler for this message from a player.
    static bool handles(MessageId id) { return routeOf(id) != nullptr; }

private:
    struct Incoming {
        const std::string& connection;
        ServerSplit split;
        const MessageNumbers& message;  // its numbers
        const ParsedMessage* parsed;    // with its texts, for a message whose route reads them
        int sender;  // the sender's registry entry, 0 for none
        std::optional<MessageNumbers> relayed;  // for "19": the sub-message, when the game knows its sub-code
        const std::string& text(Field f) const {
            static const std::string none;
            return parsed ? parsed->text(f) : none;
        }
    };

    using Gate = bool (BattlefieldServer::*)(const Incoming&) const;
    using Handler = void (BattlefieldServer::*)(const Incoming&);
    // A message (or a relayed sub-message), who may send it (to whom), and what the server does
    // with it (for a sub-message: what it books after forwarding it). A message whose handler
    // reads none of its texts is read for its numbers alone: its texts are never converted.
    struct Route {
        MessageId id;
        Gate gate;
        Handler handle;
        bool readsTexts = true;
    };
    static const std::vector<Route>& routes();
    static const std::vector<Route>& relayRoutes();
    static const Route* routeOf(MessageId id);
    static const Route* relayRouteOf(MessageId id);
    DomainLimits limits() const;

    // The one gatekeeper: every number against its table, then the message's gate.
    bool admit(const Incoming& in, const Route& route) const;
    // gates of the messages
    bool fromAnyone(const Incoming& in) const;
    bool fromNewConnection(const Incoming& in) const;
    bool fromPlayer(const Incoming& in) const;
    bool fromUnregistered(const Incoming& in) const;
    bool fromOwnNumber(const Incoming& in) const;
    bool fromFreshEntry(const Incoming& in) const;
    bool fromOwnerOfGeneral(const Incoming& in) const;
    bool fromOwnerOrLoserOfGeneral(const Incoming& in) const;
    bool fromRelaySender(const Incoming& in) const;
    // gates of the relayed sub-messages
    bool toAnybody(const Incoming& in) const;
    bool toOpponent(const Incoming& in) const;
    bool toOpponentOrAsker(const Incoming& in) const;
    bool toOpponentOwnGeneral(const Incoming& in) const;
    bool toOpponentOrRetreated(const Incoming& in) const;
    bool crossedRetreat(const Incoming& in) const;
    bool fighting(int number) const;

    // login.cpp
    void handleLogin(const Incoming& in);
    void handleRegistration(const Incoming& in);
    void handleContinuedLogin(const Incoming& in);
    void handleSetPassword(const Incoming& in);
    // recruit.cpp
    void drawFirstGeneral(const std::string& connection);
    void handleRecruit(const Incoming& in);
    void handleCampUpdate(const Incoming& in);
    // challenge.cpp
    void handlePlayerListRequest(const Incoming& in);
    void handleChallengeRefusal(const Incoming& in);
    void handleChallenge(const Incoming& in);
    void handleAcceptance(const Incoming& in);
    bool challengeable(const Incoming& in, int named);
    int namedPlayer(const Incoming& in) const;
    void handleEngagementReport(const Incoming& in);
    void handleModeReport(const Incoming& in);
    void handleQuit(const Incoming& in);
    void handleTimeout(const Incoming& in);
    // relay.cpp
    void relayBattleMessage(const Incoming& in);
    void noteRecordRequest(const Incoming& in);
    void noteRecordText(const Incoming& in);
    void noteDispatch(const Incoming& in);
    void noteEngagementResult(const Incoming& in);
    void noteRetreat(const Incoming& in);
    void noteCrossedRetreat(const Incoming& in);
    void clearBattleState(int number);
    // news.cpp
    void handleNewsPageRequest(const Incoming& in);

    // One message, now: the gatekeeper and the message's handler.
    void handleMessage(const std::string& connection, std::string_view message);
    // Holding a connection's messages while its password is hashed or checked.
    struct Held {
        std::uint64_t ticket = 0;  // of the answer awaited
        bool awaiting = false;
        std::deque<std::string> waiting;
    };
    std::uint64_t hold(const std::string& connection);
    // True when this answer is the one the connection waits for (and it is still open).
    bool resumes(const std::string& connection, std::uint64_t ticket);
    // Handles the messages held for the connection, until they are done or another answer is awaited.
    void release(const std::string& connection);
    void finishContinuedLogin(const std::string& connection, int e, int i, const std::string& nicknameField,
                              const std::string& stored, bool matches);

    // Connections in the order they came, each with the tick it came at.
    class Arrivals {
    public:
        void add(const std::string& connection, long long tick);
        bool remove(const std::string& connection);
        std::size_t size() const { return seqOf_.size(); }
        // The oldest: its connection and tick; nullptr when none.
        const std::pair<std::string, long long>* oldest() const {
            return bySeq_.empty() ? nullptr : &bySeq_.begin()->second;
        }

    private:
        std::uint64_t next_ = 0;
        std::map<std::uint64_t, std::pair<std::string, long long>> bySeq_;
        std::unordered_map<std::string, std::uint64_t> seqOf_;
    };
    // Closes the connections that overstayed their limits.
    void closeLateConnections();
    void named(const std::string& connection) { withoutNickname_.remove(connection); }

    void send(const std::string& connection, const std::string& message) { connections_.send(connection, message); }
    void sendTo(int number, const std::string& message);
    void refuseLogin(const std::string& connection, std::string_view reason, std::string text);
    void forgetPending(int number);

    Connections& connections_;
    Random& random_;
    ServerLog& log_;
    ServerState state_;
    std::unique_ptr<QueuedPasswordHasher> ownHasher_;  // the server's own, when none is given
    PasswordHasher* hasher_;
    std::unordered_map<std::string, Held> held_;
    std::uint64_t nextTicket_ = 0;
    PasswordGuesses guesses_;
    ConnectionLimits connectionLimits_;
    Arrivals withoutLogin_;     // connected, no login yet
    Arrivals withoutNickname_;  // logged in, no nickname yet
    std::function<void(ServerState&)> backup_;
    int backupPeriod_ = 60;
    // Challenges waiting for an answer: target's number -> challenger's number.
    std::unordered_map<int, int> pendingChallenges_;
    // Battles ended by a retreat: the player left on the field -> the one who retreated. Both
    // may retreat at once; the one heard second has still paid his penalty.
    std::unordered_map<int, int> retreatedOn_;
    // Record requests ("01") waiting for their answer: asked player -> players who asked.
    // Each asker counts his requests not yet answered (up to kMaxOpenRecordRequests).
    std::unordered_map<int, std::unordered_map<int, int>> recordAskers_;
    static constexpr int kMaxOpenRecordRequests = 16;
    // The relay last passed on; its room serves the next.
    std::string forwarded_;
};

}  // namespace sanguo
