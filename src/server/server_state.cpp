#include <algorithm>

#include "protocol/fields.h"
#include "server/server_state.h"

namespace sanguo {

namespace {

std::uint64_t filedUnder(std::string_view text) { return std::hash<std::string_view>{}(text); }

void dropFiled(std::unordered_multimap<std::uint64_t, int>& filed, std::uint64_t key, int number) {
    auto [first, last] = filed.equal_range(key);
    for (auto it = first; it != last; ++it)
        if (it->second == number) {
            filed.erase(it);
            return;
        }
}

// The numbers filed under the key whose entries pass the test, in registry order.
template <typename Test>
EntryNumbers matching(const std::unordered_multimap<std::uint64_t, int>& filed, std::uint64_t key, Test test) {
    EntryNumbers out;
    auto [first, last] = filed.equal_range(key);
    for (auto it = first; it != last; ++it)
        if (test(it->second)) out.push_back(it->second);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

void RegistryIndex::clear() { *this = RegistryIndex{}; }

void RegistryIndex::reserve(size_t entries) {
    sameNickname_.reserve(entries);
    diskIds_.reserve(entries);
}

void RegistryIndex::add(int number, const RegistryEntry& record) {
    if (!record.connection.empty()) {
        connections_[record.connection] = number;
        online_.insert(number);
    }
    sameNickname_.emplace(filedUnder(fieldS10(record.nickname)), number);
    diskIds_.emplace(filedUnder(record.diskId), number);
    if (record.nickname.empty()) ++unnamed_;
}

void RegistryIndex::remove(int number, const RegistryEntry& record) {
    if (!record.connection.empty()) {
        auto it = connections_.find(record.connection);
        if (it != connections_.end() && it->second == number) connections_.erase(it);
        online_.erase(number);
    }
    dropFiled(sameNickname_, filedUnder(fieldS10(record.nickname)), number);
    dropFiled(diskIds_, filedUnder(record.diskId), number);
    if (record.nickname.empty()) --unnamed_;
}

int RegistryIndex::byConnection(std::string_view connection) const {
    if (connection.empty()) return 0;
    auto it = connections_.find(std::string(connection));
    return it == connections_.end() ? 0 : it->second;
}

bool RegistryIndex::anySameNickname(const PlayerRegistry& registry, const std::string& padded) const {
    auto [first, last] = sameNickname_.equal_range(filedUnder(padded));
    for (auto it = first; it != last; ++it)
        if (fieldS10(registry.entry(it->second).nickname) == padded) return true;
    return false;
}

EntryNumbers RegistryIndex::bySameNickname(const PlayerRegistry& registry, const std::string& padded) const {
    return matching(sameNickname_, filedUnder(padded),
                    [&](int n) { return fieldS10(registry.entry(n).nickname) == padded; });
}

EntryNumbers RegistryIndex::byExactNickname(const PlayerRegistry& registry, const std::string& nickname) const {
    if (nickname.empty()) return {};
    return matching(sameNickname_, filedUnder(fieldS10(nickname)),
                    [&](int n) { return registry.entry(n).nickname == nickname; });
}

bool RegistryIndex::knowsDiskId(const PlayerRegistry& registry, const std::string& diskId) const {
    auto [first, last] = diskIds_.equal_range(filedUnder(diskId));
    for (auto it = first; it != last; ++it)
        if (registry.entry(it->second).diskId == diskId) return true;
    return false;
}

bool RegistryIndex::operator==(const RegistryIndex& o) const {
    return connections_ == o.connections_ && online_ == o.online_ && sameNickname_ == o.sameNickname_ &&
           diskIds_ == o.diskIds_ && unnamed_ == o.unnamed_;
}

int ServerState::appendEntry(RegistryEntry record) {
    int number = playerRegistry.append(std::move(record));
    index.add(number, playerRegistry.entry(number));
    return number;
}

void ServerState::replaceEntry(int number, RegistryEntry record) {
    index.remove(number, playerRegistry.entry(number));
    playerRegistry.replace(number, std::move(record));
    index.add(number, playerRegistry.entry(number));
}

void ServerState::setConnection(int number, std::string connection) {
    RegistryEntry& e = playerRegistry.entry(number);
    index.remove(number, e);
    e.connection = std::move(connection);
    index.add(number, e);
}

void ServerState::setNickname(int number, std::string nickname) {
    RegistryEntry& e = playerRegistry.entry(number);
    index.remove(number, e);
    e.nickname = std::move(nickname);
    index.add(number, e);
}

void ServerState::setDiskId(int number, std::string diskId) {
    RegistryEntry& e = playerRegistry.entry(number);
    index.remove(number, e);
    e.diskId = std::move(diskId);
    index.add(number, e);
}

void ServerState::reindex() {
    index.clear();
    index.reserve(static_cast<size_t>(playerRegistry.count()));
    for (int n = 1; n <= playerRegistry.count(); ++n) index.add(n, playerRegistry.entry(n));
}

int ServerState::registeredCount() const {
    return playerRegistry.count() - index.unnamedCount();
}

int ServerState::freeGeneralCount() const {
    return static_cast<int>(std::count_if(generalRoster.begin(), generalRoster.end(),
                                          [](const GameObject& g) { return g.stamina() > 0 && g.owner() <= 0; }));
}

}  // namespace sanguo
