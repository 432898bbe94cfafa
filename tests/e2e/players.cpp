/*
 * Builds protocol messages as raw bytes and walks players through login, battle, news and leaving,
 * checking the replies on the way. A reply is taken as the next message on that connection, so a
 * helper needs a player with nothing unread. A wrong reply is recorded as a test failure and the
 * helper still returns, so a caller may hold a player whose number is -1.
 */
#include "players.h"

#include <gtest/gtest.h>

#include "protocol/fields.h"

namespace e2e {

std::string n6(long long value) { return sanguo::padNumber(value, 6); }

std::string loginMessage(std::string_view kind, std::string_view diskId, std::string_view title,
                         std::string_view version) {
    return gbk("01" + std::string(kind) + sanguo::padText(title, 10) + sanguo::padText(version, 10) +
               std::string(diskId));
}

// The fixed-width numbers need no separators: sender 3, addressee 12, sub "04" and data "x" give
// "19     3    1204x".
std::string relayMessage(int sender, int addressee, std::string_view sub, std::string_view data) {
    return "19" + n6(sender) + n6(addressee) + std::string(sub) + std::string(data);
}

std::string forwarded(int sender, std::string_view sub, std::string_view data) {
    return "19" + n6(sender) + std::string(sub) + std::string(data);
}

long long numberAfter(const std::optional<std::string>& message, std::string_view prefix) {
    if (!message || message->compare(0, prefix.size(), prefix) != 0) {
        ADD_FAILURE() << "expected " << prefix << "…, got " << (message ? utf8(*message) : "nothing");
        return -1;
    }
    const std::string rest = message->substr(prefix.size());
    // std::stoll would stop quietly at trailing text, so the whole rest is checked first:
    // "170412x" after "1704" gives -1, not 12.
    if (rest.empty() || rest.find_first_not_of("-0123456789") != std::string::npos) {
        ADD_FAILURE() << "not a number after " << prefix << ": " << utf8(rest);
        return -1;
    }
    return std::stoll(rest);
}

Player join(ServerProcess& server, Wire wire, std::string_view nickname, std::string_view diskId) {
    Player p;
    p.nickname = std::string(nickname);
    p.client = std::make_unique<Client>(server.port(), wire);
    EXPECT_EQ(p->receive(), "01");
    p->send(loginMessage("01", diskId));
    p.number = static_cast<int>(numberAfter(p->receive(), "1704"));
    p->send("15" + gbk(nickname));
    p.general = static_cast<int>(numberAfter(p->receive(), "1703"));
    EXPECT_GE(p.general, 1);
    EXPECT_LE(p.general, 401);
    return p;
}

void startBattle(Player& a, Player& b) {
    a->send("16" + gbk(b.nickname));
    // The challenge has to be read first, or it would be taken for the "1705" that b expects next.
    EXPECT_EQ(b->receive(), "16" + gbk(a.nickname));
    b->send("18" + gbk(a.nickname));
    EXPECT_EQ(b->receive(), "1705" + n6(a.number) + gbk(a.nickname));
    EXPECT_EQ(a->receive(), "1705" + n6(b.number) + gbk(b.nickname));
}

std::string newsPage(Player& player, std::string_view page) {
    player->send("1412" + std::string(page));
    auto reply = player->receive();
    if (!reply || reply->compare(0, 2, "11") != 0) {
        ADD_FAILURE() << "no news page " << page;
        return {};
    }
    return utf8(reply->substr(2));
}

void leave(ServerProcess& server, Player& player) {
    const std::string name = player->name();
    player->close();
    // This wait moves the log position past the matched line, so later waits cannot find anything
    // logged before it.
    EXPECT_TRUE(server.waitForLog("disconnect: " + name)) << name;
}

}  // namespace e2e
