/*
 * Keeps two tables of failed passwords that the continued login consults through mayTry before
 * checking a hash, then updates with the outcome.
 */
#include "server/password_guesses.h"

#include <algorithm>

namespace sanguo {

bool PasswordGuesses::mayTry(const std::string& nickname, const std::string& address, long long now) const {
    auto n = byNickname_.find(key(nickname, address));
    if (n != byNickname_.end() && now < n->second.nextTry) return false;
    auto a = byAddress_.find(address);
    return a == byAddress_.end() || now >= a->second.nextTry;
}

void PasswordGuesses::fail(Record& r, int free, long long now) {
    ++r.failures;
    r.last = now;
    // With free at 5, the fifth failure waits 1 second, the sixth 2, the eleventh and later 64;
    // capping the shift keeps it from overflowing.
    if (r.failures >= free) r.nextTry = now + std::min(kMaxDelay, 1LL << std::min(r.failures - free, 6));
}

void PasswordGuesses::failed(const std::string& nickname, const std::string& address, long long now) {
    fail(byNickname_[key(nickname, address)], kFreePerNickname, now);
    fail(byAddress_[address], kFreePerAddress, now);
}

void PasswordGuesses::succeeded(const std::string& nickname, const std::string& address) {
    // The address's own count stays, so one right password does not wipe out failures on other
    // nicknames.
    byNickname_.erase(key(nickname, address));
}

void PasswordGuesses::forgetOld(long long now) {
    for (auto* records : {&byNickname_, &byAddress_})
        std::erase_if(*records, [now](const auto& r) { return now - r.second.last >= kForgetAfter; });
}

std::string PasswordGuesses::addressOf(const std::string& connection) {
    const auto colon = connection.rfind(':');
    return colon == std::string::npos ? connection : connection.substr(0, colon);
}

}  // namespace sanguo
