#pragma once
// The player's side of the game, wired once: GameClient over the TCP link, the
// game clock, config.ini, what the system tells and does, and the game's random
// numbers. A front end (the window, the terminal) brings what the player meets:
// the two controls, the boxes, the sound and the music, and says what the
// clipboard and opening an address mean where it runs.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "client/game_client.h"
#include "platform/client_clock.h"
#include "platform/ini_settings.h"
#include "platform/qt_system.h"
#include "platform/tcp_link.h"
#include "ports/seeded_random.h"

namespace sanguo::kit {

// What the front end brings.
struct PlayerFrontEnd {
    Display& display;
    Dialogs& dialogs;
    Sound& sound;
    MusicPlayer& music;
    std::function<void(const std::string&)> setClipboard;
    std::function<void(const std::string&)> openAddress;
    // After the game handled a tick of its clock or a page it asked for.
    std::function<void()> afterEvent = [] {};
    // After the game handled what the link brought (a connection, the messages of one read, a close).
    std::function<void()> afterLinkEvent = [] {};
};

struct PlayerSettings {
    std::filesystem::path configFolder;   // where config.ini lies
    std::optional<std::string> identity;  // replaces the disk identity (tests)
    std::optional<std::uint32_t> seed;    // the game's random numbers from a fixed seed (tests, replays)
    std::optional<std::string> server;    // the battlefield offered instead of config.ini's, which it leaves alone
};

class PlayerSide {
public:
    PlayerSide(PlayerFrontEnd frontEnd, const PlayerSettings& settings);
    ~PlayerSide();
    PlayerSide(const PlayerSide&) = delete;
    PlayerSide& operator=(const PlayerSide&) = delete;

    client::GameClient& game() { return *game_; }
    IniSettings& settings() { return settings_; }
    TcpLink& link() { return link_; }
    QtSystem& system() { return *system_; }
    // The game's random numbers, which the window's battlefield draws from too.
    Random& random() { return *random_; }

    // Stops the clock and the link's events: nothing reaches the game after it.
    void stop();

private:
    class LinkEventsAfter;

    PlayerFrontEnd frontEnd_;
    IniSettings settings_;
    TcpLink link_;
    std::unique_ptr<SeededRandom> random_;
    std::unique_ptr<ClientClock> clock_;
    std::unique_ptr<QtSystem> system_;
    std::unique_ptr<client::GameClient> game_;
    std::unique_ptr<LinkEvents> linkEvents_;
};

// A relative address names one of the game's files (the help page): its full
// path where it lies beside the program, in the game's data or in the current
// folder. Any other address, or a file found nowhere, comes back as it is.
std::string gameFileOrAddress(const std::string& address, const std::filesystem::path& programFolder);

}  // namespace sanguo::kit
