#pragma once
// The address a player types into the address box: "host", "host:port" or
// "[ipv6]:port" (a bare IPv6 literal is taken whole, without a port).

#include <optional>
#include <string>
#include <string_view>

namespace sanguo {

struct ServerAddress {
    std::string host;  // a name or an IP literal, without brackets
    int port = 0;
};

// Splits the typed address; the port is defaultPort where none is given.
// Nothing for an empty host or a port that is not a number from 1 to 65535.
std::optional<ServerAddress> parseServerAddress(std::string_view text, int defaultPort);

}  // namespace sanguo
