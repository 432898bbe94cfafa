#pragma once
// sanguo-server's command line.

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/framing.h"

namespace sanguo {

struct ServerOptions {
    int port = kGamePort;
    int maxPlayers = 10;
    QString address;
    bool addressGiven = false;
    QString dataDir;              // empty: the state folder (serverStateFolder)
    QString backupPasswordFile;  // empty: the game's fixed file password
    int backupTicks = 60;        // shorter only in tests
    std::optional<std::uint32_t> seed;  // tests only: the server's draws replay
    int loginTimeout = 30;       // seconds from connecting to the login
    int nicknameTimeout = 120;   // seconds from the login to the nickname
    int inputRateKib = 256;      // KiB a connection may send a second
    std::string controlSocket;   // empty: $RUNTIME_DIRECTORY/control under a service manager, else none
    std::optional<std::string> command;  // send this line to a running server's control socket instead
    int webPort = 0;             // the game's page and the browser players; 0: not open to browsers
    QString webRoot;             // empty: the game's own web folder
    int webHandshakeTimeout = 10;  // seconds for a browser's request or WebSocket handshake
};

// The control socket a server listens on, or a command is sent to: the one
// given, else "control" in the service's runtime folder ($RUNTIME_DIRECTORY,
// /run/sanguo-server for the client when unset); empty for a server with none.
std::string controlSocketPath(const ServerOptions& options, bool forClient);

// Parses the command line; returns -1 to go on, or the exit status (after printing the usage
// or what is wrong).
int parseServerOptions(const std::vector<std::string>& arguments, ServerOptions& options);

// The backup's file password: the first line of the file (without its line break), or the
// game's fixed password when no file is given. Empty (with a message) when the file cannot be
// read or its first line is empty.
std::string backupPassword(const ServerOptions& options);

}  // namespace sanguo
