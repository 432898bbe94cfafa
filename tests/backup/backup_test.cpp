#include <gtest/gtest.h>
#include <algorithm>

#include "../fakes/memory_file_store.h"
#include "../fakes/server_ports.h"
#include "server/backup.h"
#include "server/protected_ini.h"

using namespace sanguo;
using sanguo::testing::MemoryFileStore;
using sanguo::testing::RecordingLog;

namespace {

std::vector<GameObject> roster(int generals) {
    std::vector<GameObject> out(static_cast<size_t>(generals));
    for (int w = 1; w <= generals; ++w) {
        GameObject& g = out[static_cast<size_t>(w - 1)];
        g.setNumber(w);
        g.setStamina(100 + w % 50);
        g.setTroops(1000 + w);
    }
    return out;
}

RegistryEntry player(std::string nickname, int gold, int score, std::string diskId, std::string password = "") {
    RegistryEntry r = RegistryEntry::blank();
    r.nickname = std::move(nickname);
    r.gold = gold;
    r.score = score;
    r.diskId = std::move(diskId);
    r.password = std::move(password);
    return r;
}

const char* kHash = "$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$RdescudvJCsgt3ub+b+dWRWJTmaaJObG";

// A hosting server: "ab" with 500 gold and score 0, a vacated entry 2, "曹操"
// online in a truce with a password, and generals 1, 2 and 401 owned.
ServerState hostingState() {
    ServerState s;
    s.serverInfo.hostName = "host";
    s.generalRoster = roster(401);
    s.playerRegistry.append(player("ab", 500, 0, "DISK-A"));
    s.playerRegistry.append(RegistryEntry::blank());
    RegistryEntry caocao = player("曹操", 12345, 678, "硬盘 B", kHash);
    caocao.connection = "127.0.0.1:5000";
    caocao.mode = 2;
    s.playerRegistry.append(caocao);
    s.generalRoster[0].setOwner(1);
    s.generalRoster[1].setOwner(3);
    s.generalRoster[400].setOwner(3);
    s.generalRoster[400].setStamina(7);
    s.generalRoster[400].setTroops(0);
    return s;
}

struct Fixture {
    MemoryFileStore store;
    BackupFile backup{store, BackupSettings{}};
    RecordingLog log;
    std::string text() { return backup.files().read("serverlog.ini", kDefaultBackupPassword).text; }
};

}  // namespace

TEST(Backup, LayoutByteForByte) {
    Fixture f;
    ServerState s = hostingState();
    backupServer(s, f.backup, f.log);
    EXPECT_EQ(s.serverInfo.newsLog.back(), "服务器自动备份完成。");
    std::string text = f.text();
    IniSection ini(text, "sanguo");

    EXPECT_EQ(text.rfind("[sanguo]\r\nplayer=3\r\nz1=", 0), 0u);
    EXPECT_EQ(ini.value("p1", "-"), "        ab          " "     500" "       0" "DISK-A");
    EXPECT_EQ(ini.value("p2", "-"), "-") << "a vacated entry is counted but not written";
    // Chinese text is stored in GBK: 曹操 is four bytes, so six spaces go in front.
    EXPECT_EQ(ini.value("p3", "-"), "      \xb2\xdc\xb2\xd9          " "   12345" "     678" "\xd3\xb2\xc5\xcc B");
    EXPECT_EQ(ini.value("h1", "-"), "-");
    EXPECT_NE(ini.value("h3", "-"), "-") << "the password hash travels in its own line";
    EXPECT_EQ(ini.value("h3", "-").find_first_of("=$"), std::string::npos);

    for (int k = 1; k <= 8; ++k) EXPECT_EQ(ini.value("z" + std::to_string(k), "").size(), 50u * 14) << k;
    EXPECT_EQ(ini.value("z9", "-"), "     3  7    0") << "z9 holds general 401 alone";
    EXPECT_EQ(ini.value("z10", "-"), "-");
    EXPECT_EQ(ini.value("z1", "").substr(0, 28), "     1101 1001     3102 1002");

    // The whole text is what writing the keys one by one into an emptied file gives.
    std::string oneByOne;
    for (const char* key : {"player", "z1", "z2", "z3", "z4", "z5", "z6", "z7", "z8", "z9", "p1", "p3", "h3"})
        ASSERT_TRUE(iniWrite(oneByOne, "sanguo", key, std::string(ini.value(key, ""))));
    EXPECT_EQ(text, oneByOne);
}

TEST(Backup, RestoreBringsBackRegistryAndRoster) {
    Fixture f;
    ServerState before = hostingState();
    backupServer(before, f.backup, f.log);

    ServerState after;
    after.generalRoster = roster(401);
    after.playerRegistry.append(player("someone", 1, 1, "x"));  // dropped by the restore
    BackupFile again(f.store, BackupSettings{});
    EXPECT_EQ(restoreServer(after, again, f.log), RestoreOutcome::Restored);
    EXPECT_EQ(after.serverInfo.newsLog.back(), "导入服务器备份成功！");

    ASSERT_EQ(after.playerRegistry.count(), 3);
    for (int j = 1; j <= 3; ++j) {
        const RegistryEntry& a = after.playerRegistry.entry(j);
        const RegistryEntry& b = before.playerRegistry.entry(j);
        EXPECT_EQ(a.nickname, b.nickname) << j;
        EXPECT_EQ(a.password, b.password) << j;
        EXPECT_EQ(a.gold, b.gold) << j;
        EXPECT_EQ(a.score, b.score) << j;
        EXPECT_EQ(a.diskId, b.diskId) << j;
        EXPECT_EQ(a.connection, "") << "every entry comes back offline";
        EXPECT_EQ(a.mode, 0);
    }
    for (size_t w = 0; w < 401; ++w) {
        EXPECT_EQ(after.generalRoster[w].owner(), before.generalRoster[w].owner()) << w + 1;
        EXPECT_EQ(after.generalRoster[w].stamina(), before.generalRoster[w].stamina()) << w + 1;
        EXPECT_EQ(after.generalRoster[w].troops(), before.generalRoster[w].troops()) << w + 1;
    }
}

TEST(Backup, RestoreOfHandMadeFiles) {
    struct Case {
        const char* what;
        std::string text;
        int entries;               // registry size after the restore
        const char* nickname1;     // of entry 1
        int owner1, stamina1, troops1;  // general 1
        int owner51;               // general 51 (block z2)
    };
    const std::vector<Case> cases = {
        {"'=' in a p line: that player is not restored",
         "[sanguo]\r\nplayer=2\r\nz1=     2 50  100\r\np1=        ab                   0       0id=x\r\n"
         "p2=        cd" "          " "     500" "       0" "id\r\n",
         2, "", 2, 50, 100, 0},
        {"missing z block: owner, stamina and troops 0", "[SANGUO]\r\nplayer=1\r\nz2=     1  9   10\r\n", 1, "", 0, 0, 0, 1},
        {"short z text reads 0 beyond its end", "[sanguo]\r\nplayer=1\r\nz1=     1 80\r\n", 1, "", 1, 80, 0, 0},
        {"owner beyond the registry freed", "[sanguo]\r\nplayer=1\r\nz1=     5 80  100\r\n", 1, "", 0, 80, 100, 0},
        {"short p line", "[sanguo]\r\nplayer=1\r\np1=  xy\r\n", 1, "xy", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Fixture f;
        ASSERT_TRUE(f.backup.files().write("serverlog.ini", kDefaultBackupPassword, c.text));
        ServerState s;
        s.generalRoster = roster(60);
        EXPECT_EQ(restoreServer(s, f.backup, f.log), RestoreOutcome::Restored) << c.what;
        ASSERT_EQ(s.playerRegistry.count(), c.entries) << c.what;
        EXPECT_EQ(s.playerRegistry.entry(1).nickname, c.nickname1) << c.what;
        EXPECT_EQ(s.generalRoster[0].owner(), c.owner1) << c.what;
        EXPECT_EQ(s.generalRoster[0].stamina(), c.stamina1) << c.what;
        EXPECT_EQ(s.generalRoster[0].troops(), c.troops1) << c.what;
        EXPECT_EQ(s.generalRoster[50].owner(), c.owner51) << c.what;
    }
    // The first case's second player does come back.
    Fixture f;
    ASSERT_TRUE(f.backup.files().write("serverlog.ini", kDefaultBackupPassword, cases[0].text));
    ServerState s;
    s.generalRoster = roster(60);
    restoreServer(s, f.backup, f.log);
    EXPECT_EQ(s.playerRegistry.entry(2).nickname, "cd");
    EXPECT_EQ(s.playerRegistry.entry(2).gold, 500);
    EXPECT_EQ(s.playerRegistry.entry(2).diskId, "id");
}

TEST(Backup, NothingToRestoreChangesNothing) {
    for (const char* content : {"<missing>", "", "[sanguo]\r\nplayer=0\r\np1=        ab\r\n", "[sanguo]\r\nz1=1\r\n"}) {
        Fixture f;
        if (std::string(content) != "<missing>") {
            if (*content == '\0')
                f.store.files["serverlog.ini"] = "";  // emptied by clearBackup
            else
                ASSERT_TRUE(f.backup.files().write("serverlog.ini", kDefaultBackupPassword, content));
        }
        ServerState s = hostingState();
        EXPECT_EQ(restoreServer(s, f.backup, f.log), RestoreOutcome::NoBackup) << content;
        EXPECT_EQ(s.playerRegistry.count(), 3);
        EXPECT_EQ(s.serverInfo.newsLog.size(), 1u) << "no news line";
        EXPECT_TRUE(f.log.lines.empty());
    }
}

TEST(Backup, FileOfAnotherPasswordIsKeptAsideAndHostingGoesOn) {
    Fixture f;
    BackupFile other(f.store, BackupSettings{"serverlog.ini", "another file password", 60});
    ServerState old = hostingState();
    backupServer(old, other, f.log);
    const std::string sealed = f.store.files["serverlog.ini"];

    for (const char* aside : {"serverlog.ini.unreadable", "serverlog.ini.unreadable-2"}) {
        ServerState s;
        s.serverInfo.hostName = "host";
        s.generalRoster = roster(401);
        f.log.lines.clear();
        EXPECT_EQ(restoreServer(s, f.backup, f.log), RestoreOutcome::SetAside);
        EXPECT_EQ(f.store.files[aside], sealed) << "kept byte for byte under a new name";
        EXPECT_FALSE(f.store.exists("serverlog.ini"));
        ASSERT_EQ(f.log.lines.size(), 1u);
        EXPECT_NE(f.log.lines[0].find(aside), std::string::npos);
        EXPECT_NE(s.serverInfo.newsLog.back().find("无法读取"), std::string::npos);
        EXPECT_EQ(s.playerRegistry.count(), 0);

        // Hosting goes on: the next backup writes a fresh file beside the kept one.
        s.playerRegistry.append(player("ef", 500, 0, "D"));
        backupServer(s, f.backup, f.log);
        EXPECT_EQ(readProtectedIni(f.backup.files(), "serverlog.ini", kDefaultBackupPassword, "sanguo", "player", ""), "1");
        EXPECT_EQ(f.store.files[aside], sealed);
        f.store.files["serverlog.ini"] = sealed;  // the same trouble again next run
    }
}

TEST(Backup, UnreadableFileThatCannotBeMovedIsNeverOverwritten) {
    Fixture f;
    f.store.files["serverlog.ini"] = "damaged";
    f.store.failRenames = true;
    ServerState s = hostingState();
    EXPECT_EQ(restoreServer(s, f.backup, f.log), RestoreOutcome::Blocked);
    EXPECT_EQ(s.playerRegistry.count(), 3) << "the running registry is kept";
    backupServer(s, f.backup, f.log);
    EXPECT_EQ(f.store.files["serverlog.ini"], "damaged");
    EXPECT_EQ(f.store.writes, 0);
    EXPECT_EQ(f.log.lines.size(), 2u);
}

TEST(Backup, ClearBackupEmptiesTheFile) {
    Fixture f;
    ServerState s = hostingState();
    backupServer(s, f.backup, f.log);
    ASSERT_TRUE(clearBackup(f.backup));
    EXPECT_EQ(f.store.files["serverlog.ini"], "");
    ServerState fresh;
    fresh.generalRoster = roster(401);
    EXPECT_EQ(restoreServer(fresh, f.backup, f.log), RestoreOutcome::NoBackup);
    EXPECT_EQ(fresh.playerRegistry.count(), 0);
}

TEST(Backup, DueEverySixtiethTickWhileHostingWithPlayers) {
    struct Case {
        bool hosting;
        int players;
        long long tick;
        int period;
        bool due;
    };
    for (Case c : {Case{true, 1, 60, 60, true}, Case{true, 1, 120, 60, true}, Case{true, 1, 59, 60, false},
                   Case{true, 1, 61, 60, false}, Case{true, 0, 60, 60, false}, Case{false, 1, 60, 60, false},
                   Case{true, 2, 10, 5, true}, Case{true, 2, 12, 5, false}}) {
        ServerState s;
        if (c.hosting) s.serverInfo.hostName = "host";
        for (int i = 0; i < c.players; ++i) s.playerRegistry.append(RegistryEntry::blank());
        s.tickCount = c.tick;
        EXPECT_EQ(backupDue(s, c.period), c.due) << c.hosting << " " << c.players << " " << c.tick << " " << c.period;
    }
}

TEST(Backup, ATextGbkCannotHoldSpoilsNoOtherPlayer) {
    Fixture f;
    ServerState s = hostingState();
    s.playerRegistry.entry(1).nickname = "孙权";
    s.playerRegistry.entry(2).nickname = "x😀";  // no GBK form: kept as it is
    backupServer(s, f.backup, f.log);
    IniSection ini(f.text(), "sanguo");
    EXPECT_EQ(ini.value("p1", "").substr(0, 10), "      \xcb\xef\xc8\xa8");
    EXPECT_EQ(ini.value("p2", "").substr(0, 10), "     x\xf0\x9f\x98\x80");
    EXPECT_EQ(ini.value("p3", "").substr(0, 10), "      \xb2\xdc\xb2\xd9");

    // Bytes that are not GBK (a cut character) read as "?"; the others convert.
    ASSERT_TRUE(f.backup.files().write("serverlog.ini", kDefaultBackupPassword,
                                       "[sanguo]\r\nplayer=2\r\np1=      \xcb\xef\xc8\xa8\r\n"
                                       "p2=         \xb2\r\n"));
    ServerState r;
    r.generalRoster = roster(401);
    ASSERT_EQ(restoreServer(r, f.backup, f.log), RestoreOutcome::Restored);
    EXPECT_EQ(r.playerRegistry.entry(1).nickname, "孙权");
    EXPECT_EQ(r.playerRegistry.entry(2).nickname, "?");
}

TEST(Backup, AFailedWriteIsNeverAnnouncedAsDone) {
    Fixture f;
    ServerState s = hostingState();
    f.store.failWrites = true;
    auto newsCount = [&](const std::string& line) {
        return std::count(s.serverInfo.newsLog.begin(), s.serverInfo.newsLog.end(), line);
    };
    EXPECT_FALSE(backupServer(s, f.backup, f.log));
    EXPECT_FALSE(backupServer(s, f.backup, f.log));
    EXPECT_EQ(newsCount("服务器自动备份完成。"), 0);
    EXPECT_EQ(newsCount("服务器自动备份失败！"), 1) << "announced once, not every minute";
    EXPECT_EQ(f.log.lines.size(), 2u);

    f.store.failWrites = false;
    EXPECT_TRUE(backupServer(s, f.backup, f.log));
    EXPECT_EQ(newsCount("服务器自动备份完成。"), 1);
    f.store.failWrites = true;
    backupServer(s, f.backup, f.log);
    EXPECT_EQ(newsCount("服务器自动备份失败！"), 2) << "a new run of failures is announced again";
}

// Values that fill their columns exactly come back as they went: a field read one byte off, or
// a column a byte narrower on one side, spoils them.
TEST(Backup, FullWidthValuesComeBackExactly) {
    ServerState before;
    before.generalRoster = roster(60);
    before.playerRegistry.append(player("曹操孙权刘", 99999999, 12345678, "2024 WD-WX12"));
    before.playerRegistry.append(player("ab", -9999999, -1234567, "7"));
    before.generalRoster[0].setOwner(2);
    before.generalRoster[0].setStamina(999);
    before.generalRoster[0].setTroops(99999);
    before.generalRoster[59].setOwner(1);
    before.generalRoster[59].setStamina(-99);
    before.generalRoster[59].setTroops(-9999);

    ServerState after;
    after.generalRoster = roster(60);
    ASSERT_TRUE(readBackupText(after, backupText(before)));
    ASSERT_EQ(after.playerRegistry.count(), 2);
    for (int j = 1; j <= 2; ++j) {
        const RegistryEntry& a = after.playerRegistry.entry(j);
        const RegistryEntry& b = before.playerRegistry.entry(j);
        EXPECT_EQ(a.nickname, b.nickname);
        EXPECT_EQ(a.gold, b.gold);
        EXPECT_EQ(a.score, b.score);
        EXPECT_EQ(a.diskId, b.diskId);
    }
    EXPECT_EQ(after.generalRoster[0].owner(), 2);
    EXPECT_EQ(after.generalRoster[0].stamina(), 999);
    EXPECT_EQ(after.generalRoster[0].troops(), 99999);
    // a general without stamina has died: he comes back as nobody's
    EXPECT_EQ(after.generalRoster[59].owner(), 0);
    EXPECT_EQ(after.generalRoster[59].stamina(), -99);
    EXPECT_EQ(after.generalRoster[59].troops(), -9999);
}
