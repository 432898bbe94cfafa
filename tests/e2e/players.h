#pragma once
// Players as the end-to-end tests drive them: the game's messages written out
// byte for byte (GBK on the wire), and the roads every scenario walks first.

#include <memory>
#include <string>
#include <string_view>

#include "harness.h"

namespace e2e {

inline constexpr std::string_view kTitle = "三国Zorv";
inline constexpr std::string_view kVersion = "(V1.32";

// "01" + kind + title (S10) + version (S10) + the computer's identity.
std::string loginMessage(std::string_view kind, std::string_view diskId, std::string_view title = kTitle,
                         std::string_view version = kVersion);
// "19" + sender (N6) + addressee (N6) + sub-code + data.
std::string relayMessage(int sender, int addressee, std::string_view sub, std::string_view data = {});
// What the addressee receives for it: "19" + sender (N6) + sub-code + data.
std::string forwarded(int sender, std::string_view sub, std::string_view data = {});
// "%6d"
std::string n6(long long value);

// The number after a message's prefix, or -1 when the message does not start with it.
long long numberAfter(const std::optional<std::string>& message, std::string_view prefix);

struct Player {
    std::unique_ptr<Client> client;
    int number = 0;
    std::string nickname;  // UTF-8
    int general = 0;       // the first general's roster number

    Client& operator*() { return *client; }
    Client* operator->() { return client.get(); }
};

// Connects on the wire, logs in as a new game from this computer and registers
// the nickname; checks "01", "1704" + number and "1703" + a roster number.
Player join(ServerProcess& server, Wire wire, std::string_view nickname, std::string_view diskId);
inline Player join(ServerProcess& server, std::string_view nickname, std::string_view diskId) {
    return join(server, Wire::Framed, nickname, diskId);
}

// Player a challenges b, b accepts: checks "16" and "1705" on both sides.
void startBattle(Player& a, Player& b);

// A page of the news as the player sees it (UTF-8 text after "11").
std::string newsPage(Player& player, std::string_view page);

// Closes the player's connection and waits until the server has handled it.
void leave(ServerProcess& server, Player& player);

}  // namespace e2e
