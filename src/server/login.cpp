// Logins, registration of a nickname, the continued login and the access password.
#include <algorithm>

#include "data/notices.h"
#include "protocol/fields.h"
#include "protocol/gbk.h"
#include "server/battlefield_server.h"
#include "server/password_hash.h"

namespace sanguo {
namespace {

// A computer's identity (its disk's model and serial) fits in this many bytes; a longer one
// is cut here, whole characters kept, so that an entry never holds more.
constexpr size_t kMaxDiskIdBytes = 128;

std::string boundedDiskId(const std::string& utf8) {
    if (utf8.size() <= kMaxDiskIdBytes) return utf8;
    size_t end = kMaxDiskIdBytes;
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    return utf8.substr(0, end);
}

}  // namespace

void BattlefieldServer::refuseLogin(const std::string& connection, std::string_view reason, std::string text) {
    log_.line("login refused: " + connection + " (" + std::string(reason) + ")");
    send(connection, buildMessage(MessageId::Error, {text}));
    connections_.close(connection);
}

// "01": title, version, one new game per computer, capacity; then a fresh entry and its number.
void BattlefieldServer::handleLogin(const Incoming& in) {
    const ParsedMessage& m = *in.parsed;  // its route reads texts
    const std::string& kind = m.text(Field::kind);
    const std::string diskId = boundedDiskId(m.text(Field::diskId));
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
        (state_.playerRegistry.count() >= PlayerRegistry::kMaxEntries && state_.index.vacant().empty()))
        return refuseLogin(in.connection, "server full", "由于人数已达服务器上限，服务器拒绝您的连接申请。");
    RegistryEntry entry = RegistryEntry::blank();
    if (kind == "01") {
        entry.diskId = diskId;
        entry.gold = 500;
    }
    entry.connection = in.connection;
    int n = state_.placeNewEntry(std::move(entry));
    if (withoutLogin_.remove(in.connection)) withoutNickname_.add(in.connection, state_.tickCount);
    log_.line("login accepted: " + in.connection + " as player " + std::to_string(n) +
              (kind == "01" ? " (new game)" : " (continued game)"));
    send(in.connection, buildMessage(MessageId::LoginAccepted, {n}));
}

// "15": the nickname, unless taken; then the first general.
void BattlefieldServer::handleRegistration(const Incoming& in) {
    const std::string& name = in.text(Field::nickname);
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
    named(in.connection);
    state_.addNews(name + "加入了本次三国Zorv大战！");
    log_.line("registration: " + in.connection + " player " + std::to_string(in.sender) + " is " + name);
    drawFirstGeneral(in.connection);
}

// "22": the returning player's old record moves, with its generals, to the number of his new
// connection.
void BattlefieldServer::handleContinuedLogin(const Incoming& in) {
    const ParsedMessage& m = *in.parsed;  // its route reads texts
    const std::string& nicknameField = m.text(Field::nickname);
    int e = in.sender;
    const int i = state_.index.firstOfflineSameNickname(state_.playerRegistry, fieldS10(nicknameField));
    if (i == 0) {
        log_.line("login refused: " + in.connection + " (continued game: nickname " + std::string(trimSpaces(nicknameField)) +
                  " not found or online)");
        send(in.connection, buildMessage(MessageId::Info, {"没有找到这个昵称，或者此昵称已经被人占用！请重新尝试连接。"}));
        return connections_.close(in.connection);
    }
    const std::string stored = state_.playerRegistry.entry(i).password;
    const std::string& password = m.text(Field::password);
    if (stored.empty()) {
        // nothing to hash: a record without a password opens with a blank field
        return finishContinuedLogin(in.connection, e, i, nicknameField, stored, passwordMatches(stored, password));
    }
    const std::string nickname(trimSpaces(nicknameField));
    if (!guesses_.mayTry(nickname, PasswordGuesses::addressOf(in.connection), state_.tickCount)) {
        log_.line("login refused: " + in.connection + " (continued game: too many wrong passwords for " + nickname +
                  " from this address, not checked)");
        send(in.connection, buildMessage(MessageId::Info, {"密码错误，请重新尝试连接！"}));
        return connections_.close(in.connection);
    }
    const std::uint64_t ticket = hold(in.connection);
    hasher_->verify(stored, password,
                    [this, connection = in.connection, ticket, e, i, nicknameField, stored](bool matches) {
                        if (!resumes(connection, ticket)) return;  // gone meanwhile
                        finishContinuedLogin(connection, e, i, nicknameField, stored, matches);
                        release(connection);
                    });
}

// The second half of "22", once the password is checked. The registry may have moved on while
// it was: the old record must still be there, offline, with the password checked.
void BattlefieldServer::finishContinuedLogin(const std::string& connection, int e, int i,
                                             const std::string& nicknameField, const std::string& stored,
                                             bool matches) {
    const PlayerRegistry& reg = state_.playerRegistry;
    const bool still = state_.index.byConnection(connection) == e && reg.entry(e).nickname.empty() &&
                       reg.contains(i) && reg.entry(i).connection.empty() && reg.entry(i).password == stored &&
                       fieldS10(reg.entry(i).nickname) == fieldS10(nicknameField);
    if (!still) {
        log_.line("login refused: " + connection + " (continued game: nickname " + std::string(trimSpaces(nicknameField)) +
                  " not found or online)");
        send(connection, buildMessage(MessageId::Info, {"没有找到这个昵称，或者此昵称已经被人占用！请重新尝试连接。"}));
        return connections_.close(connection);
    }
    const std::string nickname(trimSpaces(nicknameField));
    const std::string address = PasswordGuesses::addressOf(connection);
    if (!stored.empty() && !matches) guesses_.failed(nickname, address, state_.tickCount);
    if (!stored.empty() && matches) guesses_.succeeded(nickname, address);
    if (!matches) {
        log_.line("login refused: " + connection + " (continued game: wrong password for " +
                  std::string(trimSpaces(nicknameField)) + ")");
        send(connection, buildMessage(MessageId::Info, {"密码错误，请重新尝试连接！"}));
        return connections_.close(connection);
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
    send(connection, buildMessage(MessageId::ContinuedGame, values));
    named(connection);
    state_.addNews(player.nickname + "再次回到了战场！");
    log_.line("login accepted: " + connection + " " + player.nickname + " returns from player " +
              std::to_string(i) + " as player " + std::to_string(e));
}

// "21" + "01": the new password, kept only as a salted hash. The hashing is done elsewhere;
// the password goes to the record when it is done, even when the player has left meanwhile.
void BattlefieldServer::handleSetPassword(const Incoming& in) {
    const int n = in.sender;
    const std::string& password = in.text(Field::password);
    if (password.empty()) {
        RegistryEntry& entry = state_.playerRegistry.entry(n);
        entry.password.clear();
        return send(entry.connection, buildMessage(MessageId::Info, {std::string(kPasswordSavedText)}));
    }
    const std::string nickname = state_.playerRegistry.entry(n).nickname;
    const std::uint64_t ticket = hold(in.connection);
    hasher_->hash(password, [this, connection = in.connection, ticket, n, nickname](std::string stored) {
        const bool live = resumes(connection, ticket);
        const bool same = state_.playerRegistry.contains(n) && state_.playerRegistry.entry(n).nickname == nickname &&
                          (live ? state_.index.byConnection(connection) == n : !nickname.empty());
        if (same && stored.empty()) {
            log_.line("password not set: player " + std::to_string(n) + " (hashing failed)");
        } else if (same) {
            state_.playerRegistry.entry(n).password = std::move(stored);
            if (live) send(connection, buildMessage(MessageId::Info, {std::string(kPasswordSavedText)}));
        }
        if (live) release(connection);
    });
}

}  // namespace sanguo
