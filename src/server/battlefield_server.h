#pragma once
// The battlefield server: the registry of players, who owns which general,
// challenges and relay, news and notices. It takes one event at a time and
// acts only through its ports.

#include <string>
#include <string_view>
#include <vector>

#include "data/game_object.h"
#include "data/player_record.h"
#include "server/server_ports.h"

namespace sanguo {

struct ServerInfo {
    std::string hostName;  // non-empty once hosting
    std::string address;
    int maxPlayers = 0;    // 2..100 once hosting; 0 refuses every login
    std::vector<std::string> newsLog{std::string()};  // 1-based in the game's terms; starts with one empty line
};

// Everything the host owns; this is what the backup writes and restores.
struct ServerState {
    ServerInfo serverInfo;
    PlayerRegistry playerRegistry;
    std::vector<GameObject> generalRoster;  // owner, stamina and troops of every general; index = roster number - 1
    long long tickCount = 0;
};

class BattlefieldServer {
public:
    BattlefieldServer(Connections& connections, Random& random, ServerLog& log);

    // Host actions
    void startHosting(int maxPlayers, std::string address, std::string hostName);
    void setMaxPlayers(int maxPlayers);
    // Broadcasts notice k (1-based) to every player online; false when refused.
    bool broadcastNotice(int k);

    // Events
    void onClientConnected(const std::string& connection);
    // One whole message (GBK bytes, framing removed) from a connection.
    void onMessage(const std::string& connection, std::string_view message);
    void onClientDisconnected(const std::string& connection);
    void timerTick();

    ServerState& state() { return state_; }
    const ServerState& state() const { return state_; }

private:
    Connections& connections_;
    Random& random_;
    ServerLog& log_;
    ServerState state_;
};

}  // namespace sanguo
