#pragma once
// The host's side of the game, wired once: the battlefield server behind its
// TCP listener (and, when the host opens it to browsers, its web listener), passwords hashed on the worker pool, the backup file restored
// at start and written every minute, the server's clock, and the log. Both the
// battlefield without a window (sanguo-server) and the window's own battlefield
// are one of these; what differs between them is only what they show.

#include <filesystem>
#include <memory>
#include <string>

#include "protocol/framing.h"
#include "server/backup.h"
#include "server/battlefield_server.h"

namespace sanguo {

class ConnectionEvents;
class ConnectionRouter;
class DirectoryFileStore;
class GameClock;
class Random;
class ServerLog;
class TcpListener;
class WebListener;
class ThreadPoolPasswordHasher;

namespace kit {

struct HostSettings {
    int port = kGamePort;
    int maxPlayers = 10;
    std::string address;   // the address players are told to connect to
    std::string hostName;  // this machine's name
    std::filesystem::path dataFolder;  // where serverlog.ini lies
    std::string backupPassword;
    int backupTicks = 60;       // seconds between backups
    ConnectionLimits limits;
    int inputRateKib = 256;     // KiB a connection may send a second
    int webPort = 0;            // the game's page and the browser players; 0: not open to browsers
    std::filesystem::path webFolder;  // the page's files; empty: the game's own web folder
    int webHandshakeMs = 10000;  // a browser's request or WebSocket handshake must come whole within this
};

class HostSide {
public:
    HostSide(HostSettings settings, Random& random, ServerLog& log);
    ~HostSide();
    HostSide(const HostSide&) = delete;
    HostSide& operator=(const HostSide&) = delete;

    // Opens the port on every address; false (and logged) when it cannot.
    bool listen();
    int port() const;
    std::string listenError() const;
    // Opens the web port on every address when one is set; false (and logged) when it cannot.
    bool listenWeb();
    // The web port listened on; 0 when none.
    int webPort() const;
    const std::filesystem::path& webFolder() const { return settings_.webFolder; }

    // Starts hosting: the battlefield opens, the backup is restored, the
    // backups and the clock begin. What the restore found is returned.
    RestoreOutcome start();

    // The last backup before stopping, when there are players to keep: empty
    // when it was written or not needed, else why it failed.
    std::string writeFinalBackup();
    // Empties the backup file: the next start finds no players.
    bool emptyBackup();
    // Stops the clock; the connections may then close without telling the server.
    void stop();

    BattlefieldServer& server() { return *server_; }
    const BattlefieldServer& server() const { return *server_; }
    const HostSettings& settings() const { return settings_; }

private:
    bool writeBackup(ServerState& state, const char* what);

    HostSettings settings_;
    ServerLog& log_;
    std::unique_ptr<ConnectionRouter> router_;  // before the listeners and the server: both use it
    std::unique_ptr<TcpListener> listener_;
    std::unique_ptr<WebListener> webListener_;
    std::unique_ptr<ThreadPoolPasswordHasher> hasher_;  // before the server: it outlives it
    std::unique_ptr<BattlefieldServer> server_;
    std::unique_ptr<ConnectionEvents> events_;
    std::unique_ptr<DirectoryFileStore> files_;
    std::unique_ptr<BackupFile> backup_;
    std::unique_ptr<GameClock> clock_;
};

// Empties the backup in that folder without hosting (the window's closing
// question, when no battlefield runs this evening).
bool emptyBackupIn(const std::filesystem::path& dataFolder, const std::string& backupPassword);

// The first IPv4 address of an interface that is up and not loopback: the
// address players are told when the host names none; empty when the machine
// has none.
std::string firstOwnAddress();

}  // namespace kit
}  // namespace sanguo
