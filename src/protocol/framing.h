#pragma once
// Frames: between our own programs a message travels as a 4-byte big-endian
// length followed by exactly that many bytes of GBK text, because TCP may split
// one send or join several. A frame longer than kMaxFrameBytes is a violation
// and ends the connection. Peers built to the game's unframed wire get no
// frames; how a connection comes to speak one or the other is in wire.h.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sanguo {

// Every battlefield listens on this port unless its host names another; a
// player's address without a port means it.
inline constexpr int kGamePort = 19820;

inline constexpr std::size_t kMaxFrameBytes = 65536;
inline constexpr std::size_t kFrameHeaderBytes = 4;

// The frame of one message: its length in 4 big-endian bytes, then the bytes.
std::string frameMessage(std::string_view message);

// Collects the bytes of one connection as they arrive and hands out every
// complete message. After a violation it hands out nothing more.
class FrameDecoder {
public:
    // Adds bytes from the connection. False once the stream has broken the
    // framing rule (now or earlier): the connection must be closed.
    bool feed(std::string_view bytes);

    // The next complete message, oldest first; empty when none is complete.
    // Messages completed before a violation are still handed out.
    std::optional<std::string> next();
    // The same without a copy: the view lasts until the next call of feed, next or nextView.
    std::optional<std::string_view> nextView();

    bool violated() const { return violated_; }
    // True while part of a frame waits for the rest.
    bool midFrame() const { return buffer_.size() > checkedUpTo_; }

private:
    void checkHeader();
    // Drops what has been handed out once it is the larger part of the buffer.
    void compact();

    std::string buffer_;
    std::size_t readPos_ = 0;  // start of the first unread frame
    bool violated_ = false;
    // Frames below this offset have had their header checked.
    std::size_t checkedUpTo_ = 0;
};

}  // namespace sanguo
