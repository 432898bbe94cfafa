/*
 * Turns key presses into names and names back into key presses. Both directions share one table of
 * named keys, while digits, function keys and letters are worked out by arithmetic or taken
 * directly. Writing puts the modifiers in a fixed order; reading takes them in any order and
 * letter case. A key without a name is written as a question mark, which does not read back.
 */
#include "client/keys.h"

#include <array>
#include <cctype>

namespace sanguo::client {
namespace {

struct NamedKey {
    std::string_view name;
    KeyCode code;
};

// The first name of a key is the one written; the others are read too.
constexpr std::array<NamedKey, 16> kNames = {{
    {"Enter", KeyCode::enter}, {"Space", KeyCode::space}, {"Esc", KeyCode::escape}, {"Tab", KeyCode::tab},
    {"Up", KeyCode::up}, {"Down", KeyCode::down}, {"Left", KeyCode::left}, {"Right", KeyCode::right},
    {"PgUp", KeyCode::pageUp}, {"PgDn", KeyCode::pageDown}, {"Home", KeyCode::home}, {"End", KeyCode::end},
    {"Escape", KeyCode::escape}, {"PageUp", KeyCode::pageUp}, {"PageDown", KeyCode::pageDown},
    {"Return", KeyCode::enter},
}};

// Needs digit0 to digit9 to stay consecutive in KeyCode; the caller has checked that d is 0 to 9.
KeyCode digitCode(int d) { return static_cast<KeyCode>(static_cast<int>(KeyCode::digit0) + d); }
// Function keys count from 1, hence the minus 1: F12 is f1 plus 11.
KeyCode functionCode(int n) { return static_cast<KeyCode>(static_cast<int>(KeyCode::f1) + n - 1); }

bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter because tolower is undefined for a negative char, which a UTF-8 byte
        // can be.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string keyName(const Key& key) {
    std::string name;
    if (key.ctrl) name += "Ctrl+";
    if (key.alt) name += "Alt+";
    if (key.shift) name += "Shift+";
    const int code = static_cast<int>(key.code);
    if (key.code == KeyCode::letter) {
        name += key.letter;
    } else if (code >= static_cast<int>(KeyCode::digit0) && code <= static_cast<int>(KeyCode::digit9)) {
        name += static_cast<char>('0' + code - static_cast<int>(KeyCode::digit0));
    } else if (code >= static_cast<int>(KeyCode::f1) && code <= static_cast<int>(KeyCode::f12)) {
        name += "F" + std::to_string(code - static_cast<int>(KeyCode::f1) + 1);
    } else {
        std::string_view base = "?";
        // The first entry for a code wins, so enter is written as Enter although Return stands in
        // the table too.
        for (const NamedKey& n : kNames) {
            if (n.code == key.code) {
                base = n.name;
                break;
            }
        }
        name += base;
    }
    return name;
}

std::optional<Key> parseKeyName(std::string_view name) {
    Key key;
    for (;;) {
        const std::size_t plus = name.find('+');
        // A plus at the very end is not a separator, so at least one character is always left for
        // the key. Ctrl++ leaves "+", which no rule below accepts.
        if (plus == std::string_view::npos || plus + 1 >= name.size()) break;
        const std::string_view modifier = name.substr(0, plus);
        if (sameText(modifier, "Ctrl")) {
            key.ctrl = true;
        } else if (sameText(modifier, "Alt")) {
            key.alt = true;
        } else if (sameText(modifier, "Shift")) {
            key.shift = true;
        } else {
            // One unknown modifier rejects the whole name; so does an empty one, as in +A.
            return std::nullopt;
        }
        name.remove_prefix(plus + 1);
    }
    if (name.empty()) return std::nullopt;
    for (const NamedKey& n : kNames) {
        if (sameText(n.name, name)) {
            key.code = n.code;
            return key;
        }
    }
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
        key.code = digitCode(name[0] - '0');
        return key;
    }
    if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) {
        key.code = KeyCode::letter;
        // Letters are stored as capitals, the form the key table compares with, so ctrl+n finds
        // the row for Ctrl+N.
        key.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        return key;
    }
    // F alone has already been read as a letter. F12 gives 1, then 1 * 10 + 2 = 12; F0 and F13
    // fall through to nothing.
    if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f')) {
        int n = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + (c - '0');
        }
        if (n >= 1 && n <= 12) {
            key.code = functionCode(n);
            return key;
        }
    }
    return std::nullopt;
}

}  // namespace sanguo::client
