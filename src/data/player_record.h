#pragma once
// PlayerRecord: the player's own record on his computer (localPlayer), and
// RegistryEntry: what the host keeps of each player in its playerRegistry.
// Copies are deep (plain value semantics).

#include <cstdint>
#include <string>
#include <vector>

namespace sanguo {

struct PlayerRecord {
    std::string nickname;
    std::string password;
    std::string diskId;
    std::string ipAddress;
    std::string serverAddress;
    std::int32_t playerNumber = 0;
    std::int32_t opponentNumber = 0;
    std::string opponentNickname;
    // The battle's facts live in the battle (BattleState); the record keeps what outlasts an
    // engagement: when the wait for the player's choice began, and the engagements fought.
    std::int32_t waitStart = 0;
    std::int32_t engagementsFought = 0;
    std::int32_t score = 0;
    std::int32_t gold = 0;
    std::int32_t battles = 0;
    std::int32_t wins = 0;
    std::int32_t defeats = 0;
    std::int32_t flights = 0;
    std::int32_t surrenders = 0;
    std::vector<std::string> recordLines{std::string()};  // 1-based in the game's terms; starts with one empty line
    std::int32_t mode = 0;  // 0 normal, 1 in a battle or holding a challenge, 2 truce, 3 hidden
    std::int32_t requestPause = 0;

    // The blank record: every text empty, every number 0, one empty record line.
    static PlayerRecord blank() { return PlayerRecord{}; }
};

// One player as the host keeps him: who he is, where he is connected, his purse and score, and
// whom he is fighting.
struct RegistryEntry {
    std::string nickname;
    std::string password;    // a salted hash of the access password, empty when none is set
    std::string connection;  // names the player's open TCP connection; empty while offline
    std::string diskId;
    std::int32_t opponentNumber = 0;
    std::int32_t enemyGeneralNumber = 0;
    // The general this player last lost in an engagement: his report of that engagement still
    // names him, and its gold and score count.
    std::int32_t lostGeneralNumber = 0;
    std::int32_t score = 0;
    std::int32_t gold = 0;
    std::int32_t mode = 0;  // 0 normal, 1 in a battle or holding a challenge, 2 truce, 3 hidden

    static RegistryEntry blank() { return RegistryEntry{}; }
};

// The host's list of players. Numbers are 1-based and never change: entries a
// player leaves are reset to blank, never removed.
class PlayerRegistry {
public:
    static constexpr int kMaxEntries = 999999;

    int count() const { return static_cast<int>(entries_.size()); }
    bool contains(int number) const { return number >= 1 && number <= count(); }
    RegistryEntry& entry(int number) { return entries_.at(static_cast<size_t>(number - 1)); }
    const RegistryEntry& entry(int number) const { return entries_.at(static_cast<size_t>(number - 1)); }
    // Appends an entry and returns its number.
    int append(RegistryEntry record) {
        entries_.push_back(std::move(record));
        return count();
    }
    void replace(int number, RegistryEntry record) { entry(number) = std::move(record); }
    void replaceAll(std::vector<RegistryEntry> entries) { entries_ = std::move(entries); }
    const std::vector<RegistryEntry>& entries() const { return entries_; }

private:
    std::vector<RegistryEntry> entries_;
};

}  // namespace sanguo
