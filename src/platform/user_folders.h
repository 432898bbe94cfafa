#pragma once
// Where the game keeps its files on a player's computer, by the freedesktop
// conventions: the player's settings in the config folder
// ($XDG_CONFIG_HOME/sanguo), the hosted battlefield's records in the data
// folder ($XDG_DATA_HOME/sanguo), sanguo-server's records in the state
// directory systemd gives it or the state folder ($XDG_STATE_HOME/sanguo).
// Files left in the old places (the program's folder, the server's current
// folder) are brought over once.

#include <filesystem>
#include <string>

namespace sanguo {

std::filesystem::path userConfigFolder();  // ~/.config/sanguo
std::filesystem::path userDataFolder();    // ~/.local/share/sanguo
std::filesystem::path userStateFolder();   // ~/.local/state/sanguo
// sanguo-server's data: the first folder of $STATE_DIRECTORY when systemd
// gives one, else userStateFolder().
std::filesystem::path serverStateFolder();

// Moves the file at `from` to `to` unless `to` is as new or newer (then both
// stay as they are). True when it moved; a move that fails adds its reason to
// `failure`.
bool moveUnlessNewer(const std::filesystem::path& from, const std::filesystem::path& to, std::string& failure);

// Brings a player's files from the old places: config.ini and settings.ini
// from the program's folder into the config folder; serverlog.ini (and the
// unreadable copies kept beside it) from the program's folder and from the
// config folder, where the window used to keep it, into the data folder.
// Returns one line telling what moved, empty when nothing did.
std::string bringPlayerFiles(const std::filesystem::path& programFolder, const std::filesystem::path& configFolder,
                             const std::filesystem::path& dataFolder);

// Brings sanguo-server's serverlog.ini (and its unreadable copies) from the
// folder it used to keep them in (its current folder) into its data folder.
// Returns one line telling what moved, empty when nothing did.
std::string bringServerFiles(const std::filesystem::path& oldFolder, const std::filesystem::path& dataFolder);

}  // namespace sanguo
