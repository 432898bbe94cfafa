#pragma once
// The Link port: the player's one connection to a battlefield server. The
// core connects, sends whole messages and drops the line; src/platform
// implements it over a Qt TCP socket, tests over an in-memory battlefield.
//
// Texts are UTF-8 in memory; the Link carries GBK bytes.

#include <string>
#include <string_view>

namespace sanguo {

// The connection of this player to a battlefield (the TCP client 游戏客户).
// The wire (framed with our own battlefield, unframed with one built to the
// game's rules) is the Link's business: send() takes one whole message, and
// each message that arrives is handed to GameClient::onMessage whole.
class Link {
public:
    virtual ~Link() = default;
    // Starts connecting; success is told by GameClient::onConnected, a connect
    // that fails (refused, unreachable, no answer in time, an address that
    // cannot be read) by GameClient::onConnectFailed, never from inside this call.
    // A connection that had been made and ends is told by GameClient::onClosed.
    virtual void connect(const std::string& host, int port) = 0;
    // Sends one message (GBK bytes). False when it could not be sent: the
    // connection is no longer there or the write failed.
    virtual bool send(std::string_view gbkMessage) = 0;
    // Drops the connection; no onClosed follows for a close the core asked for.
    virtual void close() = 0;
};

}  // namespace sanguo
