#pragma once
// The two wires a connection may speak, and how the two ends agree on one.
//
// Unframed: a message is the bytes of one send, and all bytes waiting when the
// receiver is notified are one message; peers built to the game's rules speak
// it. Framed: every message in a frame (framing.h); our own programs speak it
// with each other, because TCP may split or join sends.
//
// The agreement: the server greets every connection with the bare greeting
// "01" and, in a second write, the frame offer — a message whose code no
// unframed peer knows, so such a peer ignores it (or, when its read joins the
// two, still reads the code "01"). Our player answers framed when the offer
// comes with the greeting or within kFrameOfferWaitMs after it, and unframed
// otherwise. The server tells the wire from the first byte of the answer: 0x00
// opens a frame header, while a game message starts with a printable code.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/framing.h"

namespace sanguo {

enum class Wire { Undecided, Framed, Unframed };

inline constexpr std::string_view kGreeting = "01";
// The server's offer of frames of a 4-byte big-endian length.
inline constexpr std::string_view kFrameOffer = "FR1";
// How long our player waits for the offer after a bare greeting.
inline constexpr int kFrameOfferWaitMs = 500;
// Writes of two messages to one unframed peer are at least this far apart, so
// that a reader that reads when notified takes them as two reads.
inline constexpr int kUnframedGapMs = 25;

// What the server reads on one player's connection, one read at a time.
class PlayerStreamReader {
public:
    // Adds the bytes of one read. False once the connection has broken its
    // wire's rules (now or earlier): a frame or an unframed read above
    // kMaxFrameBytes, or a bad frame header. The connection must be closed.
    bool feed(std::string_view read);
    // The next whole message; the view lasts until the next call of feed or nextView.
    std::optional<std::string_view> nextView();

    Wire wire() const { return wire_; }
    bool violated() const { return violated_; }

private:
    Wire wire_ = Wire::Undecided;
    bool violated_ = false;
    FrameDecoder frames_;
    std::string unframed_;  // the message of the last read on the unframed wire
    bool unframedWaiting_ = false;
};

// What our player reads from the battlefield, one read at a time: the
// greeting unframed, then the wire agreed.
class ServerStreamReader {
public:
    // Adds the bytes of one read. False once the server has broken its wire's
    // rules (now or earlier): the connection must be closed.
    bool feed(std::string_view read);
    // A bare greeting came and no offer within the wait: the connection speaks
    // the unframed wire, and the greeting is handed out.
    void offerWaitOver();
    // True while a bare greeting waits for the offer (the caller times the wait).
    bool waitingForOffer() const { return waitingForOffer_; }
    // The next whole message, oldest first.
    std::optional<std::string> next();

    Wire wire() const { return wire_; }
    bool violated() const { return violated_; }

private:
    void decide(Wire wire);
    void takeUnframed(std::string_view read);
    void takeFramed(std::string_view bytes);

    Wire wire_ = Wire::Undecided;
    bool waitingForOffer_ = false;
    bool framesBegun_ = false;  // a 0x00 has come: the rest of the stream is frames
    bool violated_ = false;
    FrameDecoder frames_;
    std::deque<std::string> ready_;
};

}  // namespace sanguo
