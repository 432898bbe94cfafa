#pragma once
// The battlefield server: the registry of players, who owns which general,
// challenges and relay, news and notices. It takes one event at a time and
// acts only through its ports.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "data/game_info.h"
#include "data/game_object.h"
#include "data/player_record.h"
#include "data/roster.h"
#include "protocol/messages.h"
#include "server/server_ports.h"

namespace sanguo {

struct ServerInfo {
    std::string hostName;  // non-empty once hosting
    std::string address;
    int maxPlayers = 0;    // 2..100 once hosting; 0 refuses every login
    std::vector<std::string> newsLog{std::string()};  // 1-based in the game's terms; starts with one empty line
};

// Lookups of registry entries by connection, nickname and machine identity,
// kept in step with the registry so that no lookup scans it. Nicknames and
// machine identities are filed under a hash of their text, so the index holds
// no copies of them; every answer is checked against the registry itself.
// Entry numbers in registry order (ascending).
using EntryNumbers = std::vector<int>;

class RegistryIndex {
public:
    // Room for this many entries, so a restore does not rehash on every few inserts.
    void reserve(size_t entries);
    void clear();
    void add(int number, const PlayerRecord& record);
    void remove(int number, const PlayerRecord& record);

    // The entry whose connection this is, 0 for none.
    int byConnection(std::string_view connection) const;
    // Entries online, in registry order.
    const std::set<int>& online() const { return online_; }
    // True when some entry's nickname, right-aligned in 10 bytes, reads like `padded`.
    bool anySameNickname(const PlayerRegistry& registry, const std::string& padded) const;
    // Entries whose nickname, right-aligned in 10 bytes, reads like `padded`, in registry order.
    EntryNumbers bySameNickname(const PlayerRegistry& registry, const std::string& padded) const;
    // Entries whose nickname is exactly this text, in registry order; none for an empty text,
    // since an entry without a nickname is nobody's.
    EntryNumbers byExactNickname(const PlayerRegistry& registry, const std::string& nickname) const;
    bool knowsDiskId(const PlayerRegistry& registry, const std::string& diskId) const;
    // Entries without a nickname.
    int unnamedCount() const { return unnamed_; }
    bool operator==(const RegistryIndex& other) const;

private:
    using Filed = std::unordered_multimap<std::uint64_t, int>;

    std::unordered_map<std::string, int> connections_;
    std::set<int> online_;
    Filed sameNickname_;  // hash of the nickname right-aligned in 10 bytes
    Filed diskIds_;       // hash of the machine identity
    int unnamed_ = 0;
};

// Everything the host owns; this is what the backup writes and restores.
//
// Change an entry's nickname, connection or diskId, or add and replace entries,
// through the members below so that the index follows. Whoever replaces
// playerRegistry or edits entries directly (a restore from the backup file)
// calls reindex() afterwards.
struct ServerState {
    ServerInfo serverInfo;
    PlayerRegistry playerRegistry;
    std::vector<GameObject> generalRoster;  // owner, stamina and troops of every general; index = roster number - 1
    long long tickCount = 0;
    int requestPause = 0;  // the host's own pause between notices, in ticks
    RegistryIndex index;

    int appendEntry(PlayerRecord record);
    void replaceEntry(int number, PlayerRecord record);
    void setConnection(int number, std::string connection);
    void setNickname(int number, std::string nickname);
    void setDiskId(int number, std::string diskId);
    void reindex();

    bool hosting() const { return !serverInfo.hostName.empty(); }
    bool hasGeneral(int rosterNumber) const {
        return rosterNumber >= 1 && rosterNumber <= static_cast<int>(generalRoster.size());
    }
    GameObject& general(int rosterNumber) { return generalRoster.at(static_cast<size_t>(rosterNumber - 1)); }
    int onlineCount() const { return static_cast<int>(index.online().size()); }
    int registeredCount() const;  // entries with a nickname
    int freeGeneralCount() const;  // stamina above 0 and no owner
    void addNews(std::string line) { serverInfo.newsLog.push_back(std::move(line)); }
};

// What became of the host's broadcast of a notice. Converts to true when it was sent.
struct NoticeOutcome {
    enum Kind { Sent, Busy, Refused, NoSuchNotice } kind = Sent;
    std::string text;  // the refusal to show the host (with the sound "ban"); empty otherwise
    explicit operator bool() const { return kind == Sent; }
};

// The five notices the host can broadcast, numbered 1 to 5; client and host share them.
const std::array<std::string_view, 5>& noticeTexts();

class BattlefieldServer {
public:
    // The roster is the full general roster unless a test passes a small one.
    BattlefieldServer(Connections& connections, Random& random, ServerLog& log,
                      std::vector<GameObject> generalRoster = buildGeneralRoster());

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

    // Events
    void onClientConnected(const std::string& connection);
    // One whole message (GBK bytes, framing removed) from a connection.
    void onMessage(const std::string& connection, std::string_view message);
    void onClientDisconnected(const std::string& connection);
    void timerTick();

    ServerState& state() { return state_; }
    const ServerState& state() const { return state_; }

    // Hashing of access passwords: a salted argon2id hash of the password right-aligned in 10 bytes,
    // in libsodium's text form ("$argon2id$v=19$m=8192,t=3,p=1$..."): about 100 bytes holding "$",
    // "=" and ",". An empty password stays empty (none set).
    static std::string hashPassword(std::string_view passwordUtf8);
    static bool passwordMatches(const std::string& stored, std::string_view fieldUtf8);

    // The sanity of the state: each connection names at most one entry, every owner is a
    // valid entry or 0 or below, a dead general has owner 0, every mode is 0..3, the index
    // matches the registry. Empty when sound, else what is wrong. Run after every event in
    // debug builds.
    std::string checkInvariants() const;

private:
    struct Incoming {
        const std::string& connection;
        ServerSplit split;
        const ParsedMessage& message;
        int sender;  // the sender's registry entry, 0 for none
        std::optional<ParsedMessage> relayed;  // for "19": the sub-message, when the game knows its sub-code
    };

    // The one gatekeeper: ties the message to the sender's entry and checks every number in it.
    bool admit(const Incoming& in);
    bool admitRelay(const Incoming& in);
    void dispatch(const Incoming& in);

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
    void sendPlayerList(const Incoming& in);
    void handleRefusal(const Incoming& in);
    void handleChallenge(const Incoming& in, bool acceptance);
    void handleStateReport(const Incoming& in);
    void handleQuit(const Incoming& in);
    void handleTimeout(const Incoming& in);
    // relay.cpp
    void relayBattleMessage(const Incoming& in);
    void clearBattleState(int number);
    // news.cpp
    void handleNewsPage(const Incoming& in);

    void send(const std::string& connection, const std::string& message) { connections_.send(connection, message); }
    void sendTo(int number, const std::string& message);
    void refuseLogin(const std::string& connection, std::string_view reason, std::string text);
    void forgetPending(int number);

    Connections& connections_;
    Random& random_;
    ServerLog& log_;
    ServerState state_;
    std::function<void(ServerState&)> backup_;
    int backupPeriod_ = 60;
    // Challenges waiting for an answer: target's number -> challenger's number.
    std::unordered_map<int, int> pendingChallenges_;
    // Record requests ("01") waiting for their answer: asked player -> players who asked.
    std::unordered_map<int, std::unordered_set<int>> recordAskers_;
};

}  // namespace sanguo
