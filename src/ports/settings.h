#pragma once
// The Settings port: config.ini of the player's program, where the last
// server address is kept, and the addresses and constants the program may be
// given there instead of its defaults.

#include <string>

namespace sanguo {

// Addresses and constants the player's program keeps as settings. The values
// here are the defaults; Settings::constants() may give others.
struct ClientConstants {
    // The forum thread that lists recommended servers ("[1号服务器地址]" …).
    std::string recommendedServersPage =
        "https://velmora.example.org/forum.php?mod=viewthread&tid=283&extra=page%3D1";
    // The forum thread where score reports are posted.
    std::string reportThread = "https://velmora.example.org/forum.php?mod=viewthread&tid=280&extra=page%3D1";
    // The community's pages of the Help menu (the administrators' chat links
    // are those of gameInfo).
    std::string homePage = "https://velmora.example.org/";
    std::string updatesPage = "https://velmora.example.org/forum.php?mod=viewthread&tid=275&extra=page%3D1";
    std::string discussionPage = "https://velmora.example.org/forum.php?mod=viewthread&tid=276&extra=page%3D1";
    std::string shopPage = "https://ostrelle.example.org/shop";
    // The local help page, in the game's data folder.
    std::string helpPage = "游戏操作说明.html";
    // The two constants of the score report's identification code:
    // (score + gold + A) × (generals + B).
    long long scoreCodeA = 1982;
    long long scoreCodeB = 7;
};

// config.ini (section "sanguo", key "server": the last server address) and the
// program's other settings.
class Settings {
public:
    virtual ~Settings() = default;
    // The value of a key; empty when the file, the section or the key is missing.
    virtual std::string read(const std::string& section, const std::string& key) = 0;
    // Writes one key, keeping the rest of the file. Failures are not reported.
    virtual void write(const std::string& section, const std::string& key,
                       const std::string& value) = 0;
    // The player's own settings, kept apart from config.ini (settings.ini):
    // the levels of the sound and the game's voice. Read and written alike.
    virtual std::string readPlayerSetting(const std::string& section, const std::string& key) = 0;
    virtual void writePlayerSetting(const std::string& section, const std::string& key,
                                    const std::string& value) = 0;
    virtual ClientConstants constants() const { return {}; }
};

}  // namespace sanguo
