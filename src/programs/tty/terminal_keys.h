#pragma once
// Keys as a terminal sends them (xterm and the Linux console), and the names
// sanguo-tty's scripts and help give them ("Enter", "Ctrl+Home", "F4", "Ctrl+N").

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/keys.h"

namespace sanguo::tty {

// One key read from the terminal. text holds what a printable key types (one
// UTF-8 character, for the input boxes); with Alt (ESC then the key) it holds
// that character too ("<" for Alt+<).
struct TermKey {
    client::Key key;
    std::string text;
    bool backspace = false;
};

// Turns the bytes of a terminal in raw mode into keys. A lone ESC is the Esc
// key only once no more bytes follow it: flush() says so after a short pause.
class KeyDecoder {
public:
    std::vector<TermKey> feed(std::string_view bytes);
    // The pause after the last bytes has passed: a waiting ESC is Esc.
    std::vector<TermKey> flush();
    // Bytes wait for the rest of their sequence.
    bool pending() const { return !buffer_.empty(); }

private:
    std::vector<TermKey> decode(bool final);
    std::string buffer_;
};

// The keys' names of the scripts and the help are the game's.
using client::keyName;
using client::parseKeyName;

}  // namespace sanguo::tty
