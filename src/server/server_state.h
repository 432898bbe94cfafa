#pragma once
// Everything the host owns: the registry of players, the roster's owners, the news.

#include <string>
#include <vector>

#include "data/game_object.h"
#include "data/player_record.h"
#include "server/registry_index.h"

namespace sanguo {

struct ServerInfo {
    std::string hostName;  // non-empty once hosting
    std::string address;
    int maxPlayers = 0;    // 2..100 once hosting; 0 refuses every login
    std::vector<std::string> newsLog{std::string()};  // 1-based in the game's terms; starts with one empty line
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

    int appendEntry(RegistryEntry record);
    void replaceEntry(int number, RegistryEntry record);
    void setConnection(int number, std::string connection);
    void setNickname(int number, std::string nickname);
    void setDiskId(int number, std::string diskId);
    void reindex();

    bool hosting() const { return !serverInfo.hostName.empty(); }
    bool hasGeneral(int rosterNumber) const {
        return rosterNumber >= 1 && rosterNumber <= static_cast<int>(generalRoster.size());
    }
    GameObject& general(int rosterNumber) { return generalRoster.at(static_cast<size_t>(rosterNumber - 1)); }
    const GameObject& general(int rosterNumber) const { return generalRoster.at(static_cast<size_t>(rosterNumber - 1)); }
    int onlineCount() const { return static_cast<int>(index.online().size()); }
    int registeredCount() const;  // entries with a nickname
    int freeGeneralCount() const;  // stamina above 0 and no owner
    void addNews(std::string line) { serverInfo.newsLog.push_back(std::move(line)); }
};

}  // namespace sanguo
