// Logins, registration of a nickname, the continued login and the access password.
#include <sodium.h>

#include <algorithm>

#include "protocol/fields.h"
#include "protocol/gbk.h"
#include "server/battlefield_server.h"

namespace sanguo {
namespace {

// Passwords are hashed with argon2id, three passes over 8 MiB (lighter than libsodium's
// interactive 64 MiB): the server handles one event at a time, so a hash must not stall every
// battle for long; this one takes a few tens of milliseconds on a small host.
constexpr unsigned long long kHashOps = 3;
constexpr size_t kHashMemory = size_t{8} << 20;

}  // namespace

std::string BattlefieldServer::hashPassword(std::string_view passwordUtf8) {
    if (passwordUtf8.empty()) return {};
    std::string padded = toGbkLossy(fieldS10(passwordUtf8));
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, padded.data(), padded.size(), kHashOps, kHashMemory) != 0) return {};
    return out;
}

// The stored password matches a login's 10-byte field when both read alike right-aligned in
// 10 bytes; an entry without a password matches a blank field.
bool BattlefieldServer::passwordMatches(const std::string& stored, std::string_view fieldUtf8) {
    std::string padded = toGbkLossy(fieldS10(fieldUtf8));
    if (stored.empty()) return padded == std::string(10, ' ');
    return crypto_pwhash_str_verify(stored.c_str(), padded.data(), padded.size()) == 0;
}

void BattlefieldServer::refuseLogin(const std::string& connection, std::string_view reason, std::string text) {
    log_.line("login refused: " + connection + " (" + std::string(reason) + ")");
    send(connection, buildMessage(MessageId::Error, {text}));
    connections_.close(connection);
}

// "01": title, version, one new game per computer, capacity; then a fresh entry and its number.
void BattlefieldServer::handleLogin(const Incoming& in) {
    const ParsedMessage& m = in.message;
    const std::string& kind = m.text(Field::kind);
    const std::string& diskId = m.text(Field::diskId);
    const std::string title(kGameTitle), version(kGameVersion);
    if (trimSpaces(m.text(Field::title)) != title)
        return refuseLogin(in.connection, "wrong game title",
                           "您的游戏种类与服务器不匹配，请到Velmora网下载" + title + version + "！");
    if (trimSpaces(m.text(Field::version)) != version)
        return refuseLogin(in.connection, "wrong version",
                           "您的游戏版本与服务器不匹配，请下载并安装使用" + title + version + "！");
    if (kind == "01" && state_.index.knowsDiskId(state_.playerRegistry, diskId))
        return refuseLogin(in.connection, "computer already has a player",
                           "您已连线此服务器，不能再连了！\r\n如果您是以前连接过此服务器，您可以点击‘继续游戏’重连服务器。");
    if (state_.onlineCount() >= state_.serverInfo.maxPlayers ||
        state_.playerRegistry.count() >= PlayerRegistry::kMaxEntries)
        return refuseLogin(in.connection, "server full", "由于人数已达服务器上限，服务器拒绝您的连接申请。");
    RegistryEntry entry = RegistryEntry::blank();
    if (kind == "01") {
        entry.diskId = diskId;
        entry.gold = 500;
    }
    entry.connection = in.connection;
    int n = state_.appendEntry(std::move(entry));
    log_.line("login accepted: " + in.connection + " as player " + std::to_string(n) +
              (kind == "01" ? " (new game)" : " (continued game)"));
    send(in.connection, buildMessage(MessageId::LoginAccepted, {n}));
}

// "15": the nickname, unless taken; then the first general.
void BattlefieldServer::handleRegistration(const Incoming& in) {
    const std::string& name = in.message.text(Field::nickname);
    bool taken = state_.index.anySameNickname(state_.playerRegistry, fieldS10(name));
    if (in.sender == 0) return send(in.connection, buildMessage(MessageId::Error, {"出错！"}));
    // A name with a control byte (a TAB or a line break) would forge entries in other players'
    // lists and lines in the news; it is turned away like a taken one.
    bool unprintable = std::any_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    if (unprintable) {
        log_.line("registration refused: " + in.connection + " nickname holds a control character");
        return send(in.connection, buildMessage(MessageId::NicknameTaken));
    }
    if (taken) {
        log_.line("registration refused: " + in.connection + " nickname " + name + " is taken");
        return send(in.connection, buildMessage(MessageId::NicknameTaken));
    }
    state_.setNickname(in.sender, name);
    state_.addNews(name + "加入了本次三国Zorv大战！");
    log_.line("registration: " + in.connection + " player " + std::to_string(in.sender) + " is " + name);
    drawFirstGeneral(in.connection);
}

// "22": the returning player's old record moves, with its generals, to the number of his new
// connection.
void BattlefieldServer::handleContinuedLogin(const Incoming& in) {
    const ParsedMessage& m = in.message;
    const std::string& nicknameField = m.text(Field::nickname);
    int e = in.sender;
    int i = 0;
    for (int n : state_.index.bySameNickname(state_.playerRegistry, fieldS10(nicknameField)))
        if (state_.playerRegistry.entry(n).connection.empty()) {
            i = n;
            break;
        }
    if (i == 0) {
        log_.line("login refused: " + in.connection + " (continued game: nickname " + std::string(trimSpaces(nicknameField)) +
                  " not found or online)");
        send(in.connection, buildMessage(MessageId::Info, {"没有找到这个昵称，或者此昵称已经被人占用！请重新尝试连接。"}));
        return connections_.close(in.connection);
    }
    if (!passwordMatches(state_.playerRegistry.entry(i).password, m.text(Field::password))) {
        log_.line("login refused: " + in.connection + " (continued game: wrong password for " +
                  std::string(trimSpaces(nicknameField)) + ")");
        send(in.connection, buildMessage(MessageId::Info, {"密码错误，请重新尝试连接！"}));
        return connections_.close(in.connection);
    }
    RegistryEntry moved = state_.playerRegistry.entry(i);
    moved.nickname = std::string(trimSpaces(moved.nickname));
    moved.connection = state_.playerRegistry.entry(e).connection;
    state_.replaceEntry(i, RegistryEntry::blank());
    state_.replaceEntry(e, std::move(moved));
    forgetPending(i);
    forgetPending(e);
    const RegistryEntry& player = state_.playerRegistry.entry(e);
    std::vector<FieldValue> values{player.gold, player.score};
    for (int r = 1; r <= static_cast<int>(state_.generalRoster.size()); ++r) {
        GameObject& g = state_.general(r);
        if (g.owner() != i) continue;
        g.setOwner(e);
        values.insert(values.end(), {r, g.stamina(), g.troops()});
    }
    send(in.connection, buildMessage(MessageId::ContinuedGame, values));
    state_.addNews(player.nickname + "再次回到了战场！");
    log_.line("login accepted: " + in.connection + " " + player.nickname + " returns from player " +
              std::to_string(i) + " as player " + std::to_string(e));
}

// "21" + "01": the new password, kept only as a salted hash.
void BattlefieldServer::handleSetPassword(const Incoming& in) {
    RegistryEntry& entry = state_.playerRegistry.entry(in.sender);
    const std::string& password = in.message.text(Field::password);
    std::string hash = hashPassword(password);
    if (hash.empty() && !password.empty()) {
        log_.line("password not set: player " + std::to_string(in.sender) + " (hashing failed)");
        return;  // the old password stays; never fall back to none
    }
    entry.password = std::move(hash);
    send(entry.connection, buildMessage(MessageId::Info, {"密码设置成功！"}));
}

}  // namespace sanguo
