#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/user_folders.h"
#include "../fakes/temp_folder.h"

namespace sanguo {
namespace {

namespace fs = std::filesystem;

using sanguo::testing::TempFolder;
using sanguo::testing::writeFile;
using sanguo::testing::readFile;

// Sets (or with nothing, removes) one variable for the life of the object.
class Variable {
public:
    Variable(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~Variable() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(UserFolders, FollowTheXdgVariablesElseTheirDefaultsUnderHome) {
    TempFolder home;
    const fs::path h = home.path;
    struct Case {
        const char* name;
        std::optional<std::string> config, data, state, service;
        fs::path wantConfig, wantData, wantState, wantServer;
    };
    const Case cases[] = {
        {"defaults", {}, {}, {}, {}, h / ".config/sanguo", h / ".local/share/sanguo", h / ".local/state/sanguo",
         h / ".local/state/sanguo"},
        {"variables", "/x/config", "/x/data", "/x/state", {}, "/x/config/sanguo", "/x/data/sanguo",
         "/x/state/sanguo", "/x/state/sanguo"},
        {"a relative state home is not taken", {}, {}, "state", {}, h / ".config/sanguo", h / ".local/share/sanguo",
         h / ".local/state/sanguo", h / ".local/state/sanguo"},
        {"systemd's state directory", {}, {}, "/x/state", "/var/lib/sanguo", h / ".config/sanguo",
         h / ".local/share/sanguo", "/x/state/sanguo", "/var/lib/sanguo"},
        {"the first of several", {}, {}, {}, "/var/lib/sanguo:/var/lib/other", h / ".config/sanguo",
         h / ".local/share/sanguo", h / ".local/state/sanguo", "/var/lib/sanguo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Variable homeVariable("HOME", h.string());
        Variable config("XDG_CONFIG_HOME", c.config);
        Variable data("XDG_DATA_HOME", c.data);
        Variable state("XDG_STATE_HOME", c.state);
        Variable service("STATE_DIRECTORY", c.service);
        EXPECT_EQ(userConfigFolder(), c.wantConfig);
        EXPECT_EQ(userDataFolder(), c.wantData);
        EXPECT_EQ(userStateFolder(), c.wantState);
        EXPECT_EQ(serverStateFolder(), c.wantServer);
    }
}

// The player's files in the program's folder (where the game kept them when
// it ran from its build) and the backup in the config folder (where the
// window kept it when the program's folder could not be written).
TEST(UserFolders, BringThePlayersFilesOnceAndNeverOverANewerOne) {
    struct File {
        const char* where;  // "program", "config" or "data"
        const char* name;
        const char* text;
        int ageHours;
    };
    struct Case {
        const char* name;
        std::vector<File> before;
        std::vector<File> after;  // every file there is afterwards
        const char* told;          // the line, with {P}, {C} and {D} for the three folders
    };
    const Case cases[] = {
        {"old files moved",
         {{"program", "config.ini", "server", 2}, {"program", "settings.ini", "levels", 2},
          {"program", "serverlog.ini", "records", 2}},
         {{"config", "config.ini", "server", 2}, {"config", "settings.ini", "levels", 2},
          {"data", "serverlog.ini", "records", 2}},
         "moved config.ini, settings.ini from {P} to {C}; serverlog.ini from {P} to {D}"},
        {"a newer file in the new place is kept, the old stays",
         {{"program", "config.ini", "old", 2}, {"config", "config.ini", "new", 1}},
         {{"program", "config.ini", "old", 2}, {"config", "config.ini", "new", 1}},
         ""},
        {"an older file in the new place gives way",
         {{"program", "settings.ini", "newer", 1}, {"config", "settings.ini", "older", 2}},
         {{"config", "settings.ini", "newer", 1}},
         "moved settings.ini from {P} to {C}"},
        {"nothing to move", {}, {}, ""},
        {"the window's backup from the config folder, with the copies it could not read",
         {{"config", "serverlog.ini", "records", 2}, {"config", "serverlog.ini.unreadable", "damaged", 3},
          {"config", "serverlog.ini.unreadable-2", "mine", 3}, {"data", "serverlog.ini.unreadable-2", "theirs", 4},
          {"config", "config.ini", "server", 2}},
         {{"data", "serverlog.ini", "records", 2}, {"data", "serverlog.ini.unreadable", "damaged", 3},
          {"config", "serverlog.ini.unreadable-2", "mine", 3}, {"data", "serverlog.ini.unreadable-2", "theirs", 4},
          {"config", "config.ini", "server", 2}},
         "moved serverlog.ini, serverlog.ini.unreadable from {C} to {D}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        auto folder = [&root](const std::string& where) { return root.path / where; };
        fs::create_directories(folder("program"));
        for (const File& f : c.before) writeFile(folder(f.where) / f.name, f.text, std::chrono::hours(f.ageHours));

        const std::string told = bringPlayerFiles(folder("program"), folder("config"), folder("data"));

        std::string want = c.told;
        for (const auto& [mark, where] : {std::pair{"{P}", "program"}, {"{C}", "config"}, {"{D}", "data"}}) {
            for (std::size_t at = want.find(mark); at != std::string::npos; at = want.find(mark)) {
                want.replace(at, 3, folder(where).string());
            }
        }
        EXPECT_EQ(told, want);
        std::vector<std::string> found, wanted;
        for (const char* where : {"program", "config", "data"}) {
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(folder(where), ec)) {
                found.push_back(std::string(where) + "/" + entry.path().filename().string() + ":" +
                                readFile(entry.path()));
            }
        }
        for (const File& f : c.after) wanted.push_back(std::string(f.where) + "/" + f.name + ":" + f.text);
        std::sort(found.begin(), found.end());
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(found, wanted);
    }
}

}  // namespace
}  // namespace sanguo
