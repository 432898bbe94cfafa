#include "platform/server_address.h"

#include <algorithm>

#include "platform/trimmed.h"

namespace sanguo {

namespace {

std::optional<int> portNumber(std::string_view text) {
    if (text.empty() || text.size() > 5) return std::nullopt;
    int port = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
}

}  // namespace

std::optional<ServerAddress> parseServerAddress(std::string_view text, int defaultPort) {
    text = trimmed(text);
    if (text.empty()) return std::nullopt;

    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos || close == 1) return std::nullopt;
        ServerAddress a{std::string(text.substr(1, close - 1)), defaultPort};
        const std::string_view rest = text.substr(close + 1);
        if (rest.empty()) return a;
        if (rest.front() != ':') return std::nullopt;
        const auto port = portNumber(rest.substr(1));
        if (!port) return std::nullopt;
        a.port = *port;
        return a;
    }

    const auto colons = std::count(text.begin(), text.end(), ':');
    if (colons > 1) return ServerAddress{std::string(text), defaultPort};  // a bare IPv6 literal
    if (colons == 0) return ServerAddress{std::string(text), defaultPort};
    const std::size_t colon = text.find(':');
    if (colon == 0) return std::nullopt;
    const auto port = portNumber(text.substr(colon + 1));
    if (!port) return std::nullopt;
    return ServerAddress{std::string(text.substr(0, colon)), *port};
}

}  // namespace sanguo
