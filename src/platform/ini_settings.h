#pragma once
// config.ini and the program's settings on a real folder. config.ini holds
// the last server address (section "sanguo", key "server"); settings.ini
// beside it holds the player's own settings (the sound's levels, the game's
// voice) and may replace the addresses of the community's pages and the two
// constants of the score report (sections "links" and "score").

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ports/settings.h"

namespace sanguo {

// The value of a key in INI text; nothing when the section or the key is missing.
// Section and key names compare without regard to ASCII case; a value ends
// where a comment begins (see valueBeforeComment).
std::optional<std::string> iniValue(std::string_view text, std::string_view section, std::string_view key);
// A value without its comment and the blanks around it: a ';' or '#' at the
// start of the value or after a blank begins a comment ("1 ; spoken" is "1",
// "page#top" stays whole).
std::string_view valueBeforeComment(std::string_view value);
// The INI text with one key set: replaced where it stands, else added at the
// end of its section, else in a new section at the end. Every other line stays.
std::string withIniValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value);

class IniSettings final : public Settings {
public:
    // offeredServer, when given, is the battlefield address the game offers
    // instead of config.ini's: an address used then is not written there, so
    // the player's last real battlefield stays (a practice battlefield).
    explicit IniSettings(std::filesystem::path directory, std::optional<std::string> offeredServer = {});

    const std::filesystem::path& directory() const { return directory_; }
    std::filesystem::path configFile() const { return directory_ / "config.ini"; }
    std::filesystem::path settingsFile() const { return directory_ / "settings.ini"; }

    // Settings port (on config.ini)
    std::string read(const std::string& section, const std::string& key) override;
    void write(const std::string& section, const std::string& key, const std::string& value) override;
    // ... and on settings.ini
    std::string readPlayerSetting(const std::string& section, const std::string& key) override;
    void writePlayerSetting(const std::string& section, const std::string& key, const std::string& value) override;
    ClientConstants constants() const override;

private:
    std::filesystem::path directory_;
    std::optional<std::string> offeredServer_;
};

}  // namespace sanguo
