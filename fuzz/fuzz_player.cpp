// Feeds arbitrary input to what our player reads from a battlefield: the
// greeting, the frame offer and the wire agreed on, then the messages. Two
// kinds of input, by the first byte:
// - even: any bytes, read by read, with the wait for the offer running out in
//   between; the reader must keep its rules (no message above the limit, the
//   wire never changes once agreed, nothing after a violation);
// - odd: messages of the game (no 0x00 byte) as our server sends them, in a
//   stream cut anywhere; the player must get exactly those messages.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "protocol/framing.h"
#include "protocol/wire.h"

namespace {

using namespace sanguo;

using fuzzing::Input;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "player's reader broken: %s\n", what);
    std::abort();
}

void anyBytes(Input& in) {
    ServerStreamReader reader;
    Wire agreed = Wire::Undecided;
    bool violated = false;
    while (!in.done()) {
        const std::uint8_t op = in.byte();
        if (op == 0) {
            reader.offerWaitOver();
        } else {
            // Lengths up to 255, or (with the high bit) the limit's neighbourhood.
            std::size_t length = op & 0x7F;
            if (op & 0x80) length = kMaxFrameBytes - 64 + in.byte();
            const bool ok = reader.feed(in.bytes(length));
            if (violated && ok) fail("a read accepted after a violation");
            violated = violated || !ok;
        }
        if (reader.waitingForOffer() && reader.wire() != Wire::Undecided) fail("waits for an offer on an agreed wire");
        if (agreed != Wire::Undecided && reader.wire() != agreed) fail("the wire changed");
        agreed = reader.wire();
        while (auto message = reader.next()) {
            if (message->size() > kMaxFrameBytes) fail("a message above the limit");
        }
    }
}

void ourServer(Input& in) {
    // The messages: runs of bytes without 0x00, up to 255 each.
    std::vector<std::string> sent = {std::string(kGreeting)};
    std::string stream = std::string(kGreeting) + std::string(kFrameOffer);
    const std::size_t count = in.byte() % 16;
    for (std::size_t k = 0; k < count; ++k) {
        std::string message(in.bytes(in.byte()));
        for (char& c : message) {
            if (c == '\0') c = ' ';
        }
        sent.push_back(message);
        stream += frameMessage(message);
    }
    // Cut where the input says (a cut of 0 takes the rest), keeping the greeting and the offer
    // either joined or apart, as TCP may deliver them.
    ServerStreamReader reader;
    std::vector<std::string> got;
    std::size_t pos = 0;
    const bool apart = in.byte() & 1;
    if (apart) {
        reader.feed(std::string_view(stream).substr(0, kGreeting.size()));
        pos = kGreeting.size();
    }
    while (pos < stream.size()) {
        std::size_t n = in.byte();
        if (n == 0) n = stream.size() - pos;
        if (pos < kGreeting.size() + kFrameOffer.size()) n = std::max(n, kGreeting.size() + kFrameOffer.size() - pos);
        n = std::min(n, stream.size() - pos);
        if (!reader.feed(std::string_view(stream).substr(pos, n))) fail("our server's stream refused");
        pos += n;
        while (auto message = reader.next()) got.push_back(*message);
    }
    if (reader.wire() != Wire::Framed) fail("frames not agreed with our server");
    if (got != sent) fail("our server's messages not read back as sent");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    if (in.byte() & 1) {
        ourServer(in);
    } else {
        anyBytes(in);
    }
    return 0;
}
