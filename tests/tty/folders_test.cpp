// Where sanguo-tty keeps the player's files: the user's config folder, where
// the files it kept beside the program are brought once; --config-dir wins.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../fakes/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using sanguo::testing::TempFolder;
using sanguo::testing::readFile;

// Runs the program with empty input (it ends at once) under HOME=home and no
// XDG variables; its standard error.
std::string run(const fs::path& program, const fs::path& home, std::vector<std::string> options) {
    // The program's own path comes first, as argv[0], and the options follow it.
    std::vector<std::string> args = {program.string()};
    args.insert(args.end(), options.begin(), options.end());
    // These pointers lead into the strings of args, so args must not change or go away before
    // execve has read them. The closing null marks the end of the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child gets these three variables and nothing of the tester's own environment, so HOME
    // alone steers where the config folder is looked for.
    std::vector<std::string> environment = {"HOME=" + home.string(), "SDL_AUDIODRIVER=dummy",
                                            "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Beside home rather than in it: home may not exist yet, and its absence is part of what some
    // cases start from. The parent folder must exist.
    const fs::path errors = home.parent_path() / "errors.txt";
    const pid_t pid = ::fork();
    // The argument and environment lists are built before the fork, so the child has only to open
    // files, redirect its three streams and start the program.
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open("/dev/null", O_WRONLY);
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails. _Exit leaves without running the test program's exit
        // handlers or flushing its copied buffers, and 127 makes the parent's check of the status
        // fail.
        std::_Exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The number printed on failure is the raw wait status: an exit code of 127 shows as 32512,
    // which is 127 times 256.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Read only after waitpid, when the child has ended and its messages are all written.
    return readFile(errors);
}

TEST(TtyFolders, TheConfigFolderTakesTheFilesKeptBesideTheProgramOnceAndAnOptionWins) {
    struct Case {
        const char* name;
        bool chosen;   // --config-dir
        bool newer;    // a newer config.ini in the config folder
        bool moved;
    };
    const Case cases[] = {
        {"the old file moved", false, false, true},
        {"a newer file kept", false, true, false},
        {"--config-dir wins", true, false, false},
    };
    // Each case gets a fresh root, so no file of one case can decide the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        // The program in a folder of its own, as a build's bin/ holds it.
        const fs::path bin = root.path / "bin";
        fs::create_directories(bin);
        fs::copy_file(SANGUO_TTY_PATH, bin / "sanguo-tty");
        std::ofstream(bin / "config.ini") << "[sanguo]\nserver=old.example.org\n";
        // Two hours back, so that a config.ini written a moment later in the config folder is
        // newer beyond doubt, however coarse the file system's times are.
        fs::last_write_time(bin / "config.ini", fs::file_time_type::clock::now() - std::chrono::hours(2));
        const fs::path config = root.path / "home" / ".config" / "sanguo";
        if (c.newer) {
            fs::create_directories(config);
            std::ofstream(config / "config.ini") << "[sanguo]\nserver=new.example.org\n";
        }
        // Only named here, not created: if it is a folder afterwards, the program made it.
        const fs::path chosen = root.path / "chosen";
        std::vector<std::string> options;
        if (c.chosen) options = {"--config-dir", chosen.string()};

        const std::string errors = run(bin / "sanguo-tty", root.path / "home", options);

        // The whole line is matched, with both folders, so a message naming another source or
        // target does not count.
        const std::string told = "sanguo-tty: moved config.ini from " + bin.string() + " to " + config.string() + "\n";
        EXPECT_EQ(errors.find(told) != std::string::npos, c.moved) << errors;
        // A move, not a copy: the old file must be gone when it was moved and still there in the
        // other two cases.
        EXPECT_EQ(fs::exists(bin / "config.ini"), !c.moved);
        if (c.moved) {
            EXPECT_EQ(readFile(config / "config.ini"), "[sanguo]\nserver=old.example.org\n");
        }
        // The newer file must come through with its own server line, not overwritten by the older
        // one.
        if (c.newer) {
            EXPECT_EQ(readFile(config / "config.ini"), "[sanguo]\nserver=new.example.org\n");
        }
        EXPECT_EQ(fs::is_directory(chosen), c.chosen);
        if (c.chosen) {
            EXPECT_FALSE(fs::exists(config)) << "the chosen folder is used, nothing goes elsewhere";
        }
    }
}

}  // namespace
