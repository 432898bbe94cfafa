/*
 * Works out the per-user folders for settings, data and state, and moves files left in older
 * folders into the ones they are given. Both entry points at the end fill a Moves, which takes one
 * file at a time through moveUnlessNewer and gathers what moved and what failed into a single line
 * of text. File system errors end up in that text instead of being thrown by the move itself, so a
 * failed file doesn't keep the next ones from being tried.
 */
#include "platform/user_folders.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace sanguo {

namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderName = "sanguo";

fs::path qtFolder(QStandardPaths::StandardLocation location) {
    return fs::path(QStandardPaths::writableLocation(location).toStdString()) / kFolderName;
}

// The files moved from one folder into another, for the line that tells it.
struct Moves {
    std::vector<std::pair<std::pair<fs::path, fs::path>, std::string>> moved;  // (from folder, to folder), names
    std::string failures;

    // A missing source is passed over silently, so this can run again after everything has moved.
    // With onlyWhenFree an existing target stays whatever its age; otherwise the file times
    // decide.
    void bring(const fs::path& fromFolder, const fs::path& toFolder, const std::string& name, bool onlyWhenFree) {
        const fs::path from = fromFolder / name;
        const fs::path to = toFolder / name;
        std::error_code ec;
        if (!fs::is_regular_file(from, ec)) return;
        // One folder reached by two paths would otherwise count as a move onto itself. If the
        // target folder doesn't exist yet, this yields false and the move goes on.
        if (fs::equivalent(fromFolder, toFolder, ec)) return;
        if (onlyWhenFree && fs::exists(to, ec)) return;
        if (!moveUnlessNewer(from, to, failures)) return;
        for (auto& [folders, names] : moved) {
            if (folders.first == fromFolder && folders.second == toFolder) {
                names += ", " + name;
                return;
            }
        }
        moved.push_back({{fromFolder, toFolder}, name});
    }

    // serverlog.ini, and the copies the battlefield kept because it could not read them.
    void bringBackup(const fs::path& fromFolder, const fs::path& toFolder) {
        bring(fromFolder, toFolder, "serverlog.ini", false);
        std::error_code ec;
        // Names are gathered first because moving files while the iterator runs would change the
        // folder under it.
        std::vector<std::string> kept;
        for (const auto& entry : fs::directory_iterator(fromFolder, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("serverlog.ini.unreadable", 0) == 0) kept.push_back(name);
        }
        std::sort(kept.begin(), kept.end());
        for (const std::string& name : kept) bring(fromFolder, toFolder, name, true);
    }

    // Empty when nothing moved or failed; otherwise for example "moved config.ini, settings.ini
    // from /p to /c; serverlog.ini from /p to /d".
    std::string line() const {
        std::string text;
        for (const auto& [folders, names] : moved) {
            text += (text.empty() ? "moved " : "; ") + names + " from " + folders.first.string() + " to " +
                    folders.second.string();
        }
        if (!failures.empty()) text += (text.empty() ? "" : "; ") + failures;
        return text;
    }
};

}  // namespace

fs::path userConfigFolder() { return qtFolder(QStandardPaths::GenericConfigLocation); }

fs::path userDataFolder() { return qtFolder(QStandardPaths::GenericDataLocation); }

fs::path userStateFolder() {
    // Qt of Debian 12 has no state location: the variable, else its default.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && fs::path(state).is_absolute()) return fs::path(state) / kFolderName;
    return fs::path(QDir::homePath().toStdString()) / ".local" / "state" / kFolderName;
}

fs::path serverStateFolder() {
    if (const char* given = std::getenv("STATE_DIRECTORY"); given && *given) {
        // The variable may hold several folders separated by colons: "/var/lib/a:/var/lib/b" gives
        // "/var/lib/a".
        const std::string first = std::string(given).substr(0, std::string(given).find(':'));
        if (fs::path(first).is_absolute()) return first;
    }
    return userStateFolder();
}

// False means either that the target was kept, which leaves failure untouched, or that the move
// failed, which appends the reason to it.
bool moveUnlessNewer(const fs::path& from, const fs::path& to, std::string& failure) {
    std::error_code ec;
    if (fs::exists(to, ec)) {
        std::error_code fromError, toError;
        const auto fromTime = fs::last_write_time(from, fromError);
        const auto toTime = fs::last_write_time(to, toError);
        // On equal or unreadable times the target wins, so nothing is overwritten on doubt.
        if (fromError || toError || toTime >= fromTime) return false;
    }
    fs::create_directories(to.parent_path(), ec);
    ec.clear();
    fs::rename(from, to, ec);
    // A rename can't cross file systems, so the file is copied, and the source is removed only
    // once the copy has succeeded.
    if (ec == std::errc::cross_device_link) {
        ec.clear();
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        if (!ec) fs::remove(from, ec);
    }
    if (ec) {
        if (!failure.empty()) failure += "; ";
        failure += "could not move " + from.string() + " to " + to.string() + ": " + ec.message();
        return false;
    }
    return true;
}

std::string bringPlayerFiles(const fs::path& programFolder, const fs::path& configFolder,
                             const fs::path& dataFolder) {
    Moves moves;
    moves.bring(programFolder, configFolder, "config.ini", false);
    moves.bring(programFolder, configFolder, "settings.ini", false);
    moves.bringBackup(programFolder, dataFolder);
    // Runs second, so it meets what came from the program folder: an unreadable copy whose name is
    // already taken stays in the config folder.
    moves.bringBackup(configFolder, dataFolder);
    return moves.line();
}

std::string bringServerFiles(const fs::path& oldFolder, const fs::path& dataFolder) {
    Moves moves;
    moves.bringBackup(oldFolder, dataFolder);
    return moves.line();
}

}  // namespace sanguo
