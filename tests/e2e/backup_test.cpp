// The server's backup through the real sanguo-server: players come back after
// the server is killed, and a backup sealed with another file password is kept
// aside while the new server hosts on.

#include <signal.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "harness.h"
#include "players.h"
#include "protocol/fields.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// A data folder shared by the servers of one test, removed at its end.
struct DataFolder {
    fs::path path;
    DataFolder() {
        std::string name = (fs::temp_directory_path() / "sanguo-backup-e2e-XXXXXX").string();
        path = ::mkdtemp(name.data());
    }
    ~DataFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string dir() const { return path.string(); }
    std::string read(const std::string& name) const {
        std::ifstream in(path / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// Recruits with the player's first general until one joins (at most 40 tries); 1 when one did.
int recruitOne(Player& p) {
    for (int i = 0; i < 40; ++i) {
        p->send("20" + sanguo::fieldN3(p.general) + sanguo::fieldN8(500) + "5");
        auto answer = p->receive();
        if (!answer) return 0;
        if (answer->rfind("1703", 0) == 0) return 1;
    }
    return 0;
}

// A continued game: a login of kind "02", then "22" + nickname + password; the server's answer.
std::optional<std::string> continueGame(ServerProcess& server, std::string_view nickname, std::string_view password,
                                        bool expectClose = false) {
    Client c(server.port());
    EXPECT_EQ(c.receive(), "01");
    c.send(loginMessage("02", "disk-return"));
    const long long number = numberAfter(c.receive(), "1704");
    EXPECT_GT(number, 0);
    c.send("22" + gbk(sanguo::fieldS10(nickname)) + gbk(sanguo::fieldS10(password)) + n6(number));
    auto answer = c.receive();
    if (expectClose) {
        EXPECT_TRUE(c.waitClosed());
    }
    return answer;
}

// Generals in a "1706" answer: each one ends with a tab.
long generalsIn(const std::string& answer) { return std::count(answer.begin(), answer.end(), '\t'); }

TEST(ServerBackupProgram, PlayersComeBackAfterTheServerIsKilled) {
    DataFolder data;
    int generalsOfAb = 0;
    {
        ServerProcess first({"--data-dir", data.dir(), "--backup-ticks", "1"});
        ASSERT_TRUE(first.waitForLog("no backup to restore"));
        Player ab = join(first, "ab", "disk-a");
        Player cp = join(first, "曹丕", "disk-b");
        generalsOfAb = 1 + recruitOne(ab);
        ab->send("21" + n6(ab.number) + "01secret");
        ASSERT_EQ(ab->receive(), gbk("11密码设置成功！"));
        // Two backups after the password: the second one surely holds it.
        ASSERT_TRUE(first.waitForLog("backup written"));
        ASSERT_TRUE(first.waitForLog("backup written"));
        EXPECT_EQ(first.stop(SIGKILL), 128 + SIGKILL);
    }

    ServerProcess second({"--data-dir", data.dir()});
    ASSERT_TRUE(second.waitForLog("backup restored: 2 registry entries, 2 players"));

    auto wrong = continueGame(second, "ab", "secreT", true);
    EXPECT_EQ(wrong, gbk("11密码错误，请重新尝试连接！"));
    auto right = continueGame(second, "ab", "secret");
    ASSERT_TRUE(right);
    EXPECT_EQ(right->substr(0, 20), "1706" + sanguo::fieldN8(500) + sanguo::fieldN8(0));
    EXPECT_EQ(generalsIn(*right), generalsOfAb);
    auto other = continueGame(second, "曹丕", "");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->substr(0, 4), "1706");
    EXPECT_EQ(generalsIn(*other), 1);
}

TEST(ServerBackupProgram, BackupOfAnotherFilePasswordIsKeptAsideAndHostingGoesOn) {
    DataFolder data;
    const fs::path passwordFile = data.path / "backup-password";
    std::ofstream(passwordFile) << "another file password\n";
    {
        ServerProcess first({"--data-dir", data.dir(), "--backup-ticks", "1", "--backup-password-file",
                             passwordFile.string()});
        Player ab = join(first, "ab", "disk-a");
        Player cd = join(first, "cd", "disk-c");
        ASSERT_TRUE(first.waitForLog("backup written"));
        ASSERT_TRUE(first.waitForLog("backup written"));
        EXPECT_EQ(first.stop(SIGKILL), 128 + SIGKILL);
    }
    const std::string sealed = data.read("serverlog.ini");
    ASSERT_FALSE(sealed.empty());

    {
        // The game's fixed password cannot open it: said, kept aside, and the server hosts on.
        ServerProcess second({"--data-dir", data.dir()});
        ASSERT_TRUE(second.waitForLog("cannot be read"));
        EXPECT_EQ(data.read("serverlog.ini.unreadable"), sealed);
        EXPECT_FALSE(fs::exists(data.path / "serverlog.ini"));
        second.command("news");
        EXPECT_TRUE(second.waitForOutput("服务器备份文件无法读取"));
        Player again = join(second, "ab", "disk-a");
        EXPECT_EQ(again.number, 1) << "a fresh registry";
        // Stopped cleanly, it writes a final backup beside the kept file.
        EXPECT_EQ(second.stop(SIGTERM), 0);
        EXPECT_NE(second.log().find("final backup written: 1 registry entries"), std::string::npos);
    }
    EXPECT_EQ(data.read("serverlog.ini.unreadable"), sealed);

    {
        ServerProcess third({"--data-dir", data.dir()});
        EXPECT_TRUE(third.waitForLog("backup restored: 1 registry entries, 1 players"));
        third.stop(SIGKILL);
    }
    // With its own file password the kept backup still opens.
    fs::rename(data.path / "serverlog.ini.unreadable", data.path / "serverlog.ini");
    ServerProcess fourth({"--data-dir", data.dir(), "--backup-password-file", passwordFile.string()});
    EXPECT_TRUE(fourth.waitForLog("backup restored: 2 registry entries, 2 players"));
}

TEST(ServerBackupProgram, DestroyEmptiesTheBackupAndQuitKeepsIt) {
    DataFolder data;
    {
        ServerProcess server({"--data-dir", data.dir()});
        Player ab = join(server, "ab", "disk-a");
        server.command("quit");
        EXPECT_EQ(server.waitForExit(), 0);
        EXPECT_NE(server.log().find("final backup written: 1 registry entries"), std::string::npos);
    }
    {
        ServerProcess server({"--data-dir", data.dir()});
        ASSERT_TRUE(server.waitForLog("backup restored: 1 registry entries, 1 players"));
        server.command("destroy");
        EXPECT_EQ(server.waitForExit(), 0);
        EXPECT_NE(server.log().find("backup emptied"), std::string::npos);
    }
    EXPECT_EQ(fs::file_size(data.path / "serverlog.ini"), 0u);
    ServerProcess again({"--data-dir", data.dir()});
    EXPECT_TRUE(again.waitForLog("no backup to restore"));
}

TEST(ServerBackupProgram, RefusesAMissingOrEmptyPasswordFileAndABadPeriod) {
    DataFolder data;
    const fs::path empty = data.path / "empty";
    std::ofstream(empty) << "\n";
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--backup-password-file", (data.path / "none").string()},
          std::vector<std::string>{"--backup-password-file", empty.string()},
          std::vector<std::string>{"--backup-ticks", "0"}, std::vector<std::string>{"--backup-ticks", "61"}}) {
        std::vector<std::string> all{"--port", std::to_string(freePort()), "--data-dir", data.dir()};
        all.insert(all.end(), options.begin(), options.end());
        const RunResult run = runServer(all);
        EXPECT_EQ(run.status, 2) << options[0] << " " << options[1];
        EXPECT_NE(run.errors.find("sanguo-server:"), std::string::npos) << run.errors;
    }
}

}  // namespace
}  // namespace e2e
