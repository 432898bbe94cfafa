#include <algorithm>

#include "protocol/fields.h"
#include "server/battlefield_server.h"

namespace sanguo {

namespace {

void insertNumber(EntryNumbers& numbers, int number) {
    if (numbers.empty() || numbers.back() < number) return numbers.push_back(number);  // the usual case
    auto at = std::lower_bound(numbers.begin(), numbers.end(), number);
    if (at == numbers.end() || *at != number) numbers.insert(at, number);
}

void eraseNumber(EntryNumbers& numbers, int number) {
    auto at = std::lower_bound(numbers.begin(), numbers.end(), number);
    if (at != numbers.end() && *at == number) numbers.erase(at);
}

}  // namespace

void RegistryIndex::clear() { *this = RegistryIndex{}; }

void RegistryIndex::reserve(size_t entries) {
    sameNickname_.reserve(entries);
    exactNickname_.reserve(entries);
    diskIds_.reserve(entries);
}

void RegistryIndex::add(int number, const PlayerRecord& record) {
    if (!record.connection.empty()) {
        connections_[record.connection] = number;
        online_.insert(number);
    }
    insertNumber(sameNickname_[fieldS10(record.nickname)], number);
    insertNumber(exactNickname_[record.nickname], number);
    ++diskIds_[record.diskId];
}

void RegistryIndex::remove(int number, const PlayerRecord& record) {
    if (!record.connection.empty()) {
        auto it = connections_.find(record.connection);
        if (it != connections_.end() && it->second == number) connections_.erase(it);
        online_.erase(number);
    }
    auto drop = [number](std::unordered_map<std::string, EntryNumbers>& map, const std::string& key) {
        auto it = map.find(key);
        if (it == map.end()) return;
        eraseNumber(it->second, number);
        if (it->second.empty()) map.erase(it);
    };
    drop(sameNickname_, fieldS10(record.nickname));
    drop(exactNickname_, record.nickname);
    auto d = diskIds_.find(record.diskId);
    if (d != diskIds_.end() && --d->second <= 0) diskIds_.erase(d);
}

int RegistryIndex::byConnection(std::string_view connection) const {
    if (connection.empty()) return 0;
    auto it = connections_.find(std::string(connection));
    return it == connections_.end() ? 0 : it->second;
}

const EntryNumbers* RegistryIndex::bySameNickname(const std::string& padded) const {
    auto it = sameNickname_.find(padded);
    return it == sameNickname_.end() ? nullptr : &it->second;
}

const EntryNumbers* RegistryIndex::byExactNickname(const std::string& nickname) const {
    auto it = exactNickname_.find(nickname);
    return it == exactNickname_.end() ? nullptr : &it->second;
}

bool RegistryIndex::operator==(const RegistryIndex& o) const {
    return connections_ == o.connections_ && online_ == o.online_ && sameNickname_ == o.sameNickname_ &&
           exactNickname_ == o.exactNickname_ && diskIds_ == o.diskIds_;
}

int ServerState::appendEntry(PlayerRecord record) {
    int number = playerRegistry.append(std::move(record));
    index.add(number, playerRegistry.entry(number));
    return number;
}

void ServerState::replaceEntry(int number, PlayerRecord record) {
    index.remove(number, playerRegistry.entry(number));
    playerRegistry.replace(number, std::move(record));
    index.add(number, playerRegistry.entry(number));
}

void ServerState::setConnection(int number, std::string connection) {
    PlayerRecord& e = playerRegistry.entry(number);
    index.remove(number, e);
    e.connection = std::move(connection);
    index.add(number, e);
}

void ServerState::setNickname(int number, std::string nickname) {
    PlayerRecord& e = playerRegistry.entry(number);
    index.remove(number, e);
    e.nickname = std::move(nickname);
    index.add(number, e);
}

void ServerState::setDiskId(int number, std::string diskId) {
    PlayerRecord& e = playerRegistry.entry(number);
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
    const EntryNumbers* unnamed = index.byExactNickname("");
    return playerRegistry.count() - (unnamed ? static_cast<int>(unnamed->size()) : 0);
}

int ServerState::freeGeneralCount() const {
    return static_cast<int>(std::count_if(generalRoster.begin(), generalRoster.end(),
                                          [](const GameObject& g) { return g.stamina() > 0 && g.owner() <= 0; }));
}

}  // namespace sanguo
