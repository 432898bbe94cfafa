// Where sanguo-server keeps its records: the folder systemd gives it, else the
// user's state folder, never the folder it was started in; a backup left in
// that folder by an older server is brought over once.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "harness.h"
#include "../fakes/temp_folder.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

using sanguo::testing::TempFolder;
using sanguo::testing::writeFile;
using sanguo::testing::readFile;

// The records the server found in its folder: it sets a file it cannot read aside.
std::string recordsIn(const fs::path& folder) {
    if (fs::exists(folder / "serverlog.ini.unreadable")) return readFile(folder / "serverlog.ini.unreadable");
    return readFile(folder / "serverlog.ini");
}

struct Case {
    const char* name;
    bool serviceFolder;  // systemd gives STATE_DIRECTORY
    bool chosenFolder;   // --data-dir
    bool oldRecords;     // serverlog.ini in the folder it is started in
    bool newerRecords;   // a newer serverlog.ini where the records now go
    bool moved;
};

TEST(ServerFolders, RecordsGoToTheStateFolderAndTheOldOnesAreBroughtOnce) {
    const Case cases[] = {
        {"old records moved into the state folder", false, false, true, false, true},
        {"the state directory systemd gives", true, false, true, false, true},
        {"a newer file in the new place is kept", false, false, true, true, false},
        {"nothing to move", false, false, false, false, false},
        {"--data-dir wins", true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        const fs::path work = root.path / "work";
        fs::create_directories(work);
        const fs::path folder = c.chosenFolder    ? root.path / "chosen"
                                : c.serviceFolder ? root.path / "service"
                                                  : root.path / "state" / "sanguo";
        if (c.chosenFolder) fs::create_directories(folder);
        if (c.oldRecords) writeFile(work / "serverlog.ini", "old records", std::chrono::hours(2));
        if (c.newerRecords) writeFile(folder / "serverlog.ini", "new records", std::chrono::hours(1));

        std::vector<std::string> options = {"--port", std::to_string(freePort())};
        if (c.chosenFolder) options.insert(options.end(), {"--data-dir", folder.string()});
        const Surroundings surroundings{
            work.string(),
            {"HOME=" + (root.path / "home").string(), "XDG_STATE_HOME=" + (root.path / "state").string(),
             c.serviceFolder ? "STATE_DIRECTORY=" + (root.path / "service").string() : "STATE_DIRECTORY="},
            "quit\n"};
        const RunResult run = runServer(options, kWait, surroundings);

        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_NE(run.errors.find("data folder " + folder.string() + "\n"), std::string::npos) << run.errors;
        const std::string told = "moved serverlog.ini from " + work.string() + " to " + folder.string() + "\n";
        EXPECT_EQ(run.errors.find(told) != std::string::npos, c.moved) << run.errors;
        EXPECT_EQ(fs::exists(work / "serverlog.ini"), c.oldRecords && !c.moved);
        if (c.moved) {
            EXPECT_EQ(recordsIn(folder), "old records");
        }
        if (c.newerRecords) {
            EXPECT_EQ(recordsIn(folder), "new records");
        }
        if (c.oldRecords && !c.moved) {
            EXPECT_EQ(readFile(work / "serverlog.ini"), "old records");
        }
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_FALSE(fs::exists(root.path / "home")) << "nothing goes elsewhere in the home folder";
    }
}

}  // namespace
}  // namespace e2e
