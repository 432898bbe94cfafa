#pragma once
// The identity of this computer as the battlefield registers it. What the
// disk tells (the model text of the disk that holds "/" followed directly by
// its serial number, as Linux reports them; the machine id where the disk
// tells nothing: a virtual disk, a container) never leaves the computer: the
// battlefield gets a keyed hash of it, the same text at every login from this
// computer, always of one length, with nothing of the model or serial in it.

#include <cstddef>
#include <filesystem>
#include <string>

namespace sanguo {

// What the disk tells. Reads /proc, /sys, /run/udev and /etc below root ("/"
// on a real system).
std::string diskIdentity(const std::filesystem::path& root = "/");

// Length of the text computerIdentity gives.
inline constexpr std::size_t kComputerIdentityLength = 32;

// The text sent to a battlefield for the disk's text: the first
// kComputerIdentityLength lowercase hex digits of HMAC-SHA256 under key of
// the game's label and the disk's text. An empty disk text stays empty (the
// battlefield has its own rule for a computer that cannot tell who it is).
std::string computerIdentity(const std::string& diskText, const std::string& key);

// The key of this computer: its machine id (/etc/machine-id below root), else
// a random key made once and kept in keyFolder/identity.key.
std::string identityKey(const std::filesystem::path& keyFolder, const std::filesystem::path& root = "/");

// This computer's identity as sent at login: computerIdentity of diskIdentity
// under identityKey, the key kept in the user's data folder when needed.
std::string computerIdentity();

}  // namespace sanguo
