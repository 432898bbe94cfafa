#pragma once
// The text of the server's backup, without any file: the INI text in GBK, section "sanguo":
//   player=<number of registry entries>
//   z1 .. zK=<owner N6><stamina N3><troops N5> for each general of a block of 50
//   p<j>=<nickname S10><10 spaces><gold N8><score N8><diskId>   (named entries only)
//   h<j>=<the password hash, URL-safe base64>   (entries with a password only)
// The password field of a "p" line stays blank: the registry holds only a
// salted hash, far wider than 10 bytes and full of "=", so it travels in its
// own "h" line, encoded without "=".

#include <string>
#include <string_view>

#include "server/server_state.h"

namespace sanguo {

inline constexpr const char* kBackupSection = "sanguo";

// The whole INI text of a backup of this state (GBK bytes).
std::string backupText(const ServerState& state);

// Reads a backup's text into the registry and the roster's owners, stamina and troops (and
// reindexes). False, with nothing changed, when the text holds no players.
bool readBackupText(ServerState& state, std::string_view text);

}  // namespace sanguo
