#pragma once
// The Settings port: config.ini of the player's program, where the last
// server address is kept, and the addresses and constants the program may be
// given there instead of its defaults.

#include <string>

#include "client/client_constants.h"

namespace sanguo::client {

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
    virtual ClientConstants constants() const { return {}; }
};

}  // namespace sanguo::client
