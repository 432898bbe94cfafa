#pragma once
// sanguo-tty in a child process driven the way a script drives it: one action
// per line on its standard input (a pipe, so it runs in script mode), its
// printed lines read back. Every wait has a time limit.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"

namespace e2e {

// A folder of its own for a player's config.ini, removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class TtyPlayer {
public:
    // Starts sanguo-tty with its own config folder and computer identity (none: the
    // computer's own, as a player's program sends it), and these options.
    TtyPlayer(const std::filesystem::path& configDir, std::optional<std::string> identity,
              std::vector<std::string> options = {});
    ~TtyPlayer();
    TtyPlayer(const TtyPlayer&) = delete;
    TtyPlayer& operator=(const TtyPlayer&) = delete;

    // Writes script lines, each ended by a line break.
    void send(std::initializer_list<std::string_view> lines);
    void closeInput();

    // Waits until the program has printed text after the text the previous
    // wait found; false (and nothing consumed) after the time limit.
    bool waitFor(std::string_view text, Millis timeout = kWait);
    // Everything printed so far, and everything after the last wait's find.
    const std::string& output();
    std::string outputSinceWait();
    const std::string& errors();

    // Waits for the program's end; its exit status, or -1 after the limit.
    int waitForExit(Millis timeout = kWait);

private:
    void pump(Millis timeout);
    bool reaped();

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    std::string output_, errors_;
    std::size_t seen_ = 0;
    int exitStatus_ = -1;
};

}  // namespace e2e
