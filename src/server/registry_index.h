#pragma once
// Lookups of the player registry by connection, nickname and machine identity.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/player_record.h"

namespace sanguo {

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
    void add(int number, const RegistryEntry& record);
    void remove(int number, const RegistryEntry& record);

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

}  // namespace sanguo
