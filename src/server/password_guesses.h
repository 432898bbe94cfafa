#pragma once
// The brake on guessing a returning player's password: wrong passwords are counted per
// nickname and address, and per address; past a few, each further guess from there waits a
// delay that doubles with every failure. A guess from another address is not slowed by them,
// so an attacker cannot lock the owner out.

#include <string>
#include <unordered_map>

namespace sanguo {

class PasswordGuesses {
public:
    static constexpr int kFreePerNickname = 5;   // failures on one nickname from one address
    static constexpr int kFreePerAddress = 20;   // failures from one address, on any nickname
    static constexpr long long kMaxDelay = 64;   // seconds
    static constexpr long long kForgetAfter = 3600;  // seconds since the last failure

    // Whether a guess at the nickname's password from this address may be checked now (in seconds).
    bool mayTry(const std::string& nickname, const std::string& address, long long now) const;
    void failed(const std::string& nickname, const std::string& address, long long now);
    void succeeded(const std::string& nickname, const std::string& address);
    // Forgets whoever has not failed for kForgetAfter.
    void forgetOld(long long now);

    // The address part of a connection's name ("ip:port").
    static std::string addressOf(const std::string& connection);

private:
    struct Record {
        int failures = 0;
        long long nextTry = 0;
        long long last = 0;
    };
    static void fail(Record& r, int free, long long now);
    static std::string key(const std::string& nickname, const std::string& address) { return nickname + '\n' + address; }

    std::unordered_map<std::string, Record> byNickname_;  // nickname and address
    std::unordered_map<std::string, Record> byAddress_;
};

}  // namespace sanguo
