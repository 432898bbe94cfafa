/*
 * Decodes the byte stream of a terminal into keys, one pass over a buffer that outlives each read.
 * feed() appends bytes and decodes as far as they are complete; an unfinished escape sequence or
 * UTF-8 character stays in the buffer for the next call. flush() runs the same decoder with final
 * set, which settles what is left, so the buffer is empty afterwards. The helpers above the
 * decoder map single characters and sequence endings to keys.
 */
#include "programs/tty/terminal_keys.h"

#include <array>
#include <cctype>

namespace sanguo::tty {

namespace {

using client::Key;
using client::KeyCode;

constexpr char kEsc = '\x1b';

TermKey plain(KeyCode code) {
    TermKey k;
    k.key.code = code;
    return k;
}

// These two sums need digit0 to digit9, and f1 to f12, to stand in unbroken order in KeyCode. d
// starts at 0 and n at 1.
KeyCode digitCode(int d) { return static_cast<KeyCode>(static_cast<int>(KeyCode::digit0) + d); }
KeyCode functionCode(int n) { return static_cast<KeyCode>(static_cast<int>(KeyCode::f1) + n - 1); }

// A printable ASCII character typed as it is.
TermKey typed(char c) {
    // The character goes into text in every case, so punctuation can still be typed into a box
    // although its code stays the default. 'a' and 'A' both give letter 'A'; shift tells them
    // apart.
    TermKey k;
    k.text = std::string(1, c);
    if (c == ' ') {
        k.key.code = KeyCode::space;
    } else if (c >= '0' && c <= '9') {
        k.key.code = digitCode(c - '0');
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
        k.key.code = KeyCode::letter;
        // The cast to unsigned char is needed because the cctype functions are undefined for
        // negative values.
        k.key.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        k.key.shift = std::isupper(static_cast<unsigned char>(c)) != 0;
    }
    return k;
}

// The xterm modifier parameter: 1 + (shift 1, alt 2, ctrl 4).
void applyModifier(Key& key, int modifier) {
    // 0 and 1 mean no modifier and leave the flags as they are. 6 gives bits 5, which is Shift and
    // Ctrl.
    if (modifier < 2) return;
    const int bits = modifier - 1;
    key.shift = (bits & 1) != 0;
    key.alt = (bits & 2) != 0;
    key.ctrl = (bits & 4) != 0;
}

// The key of "ESC [ params final" or "ESC O final"; other for one we do not know.
TermKey controlSequence(std::string_view params, char final) {
    // "1;5" ends as numbers {1, 5} with count 1. A second ';' stops the scan before count could
    // index past the array.
    int numbers[2] = {0, 0};
    int count = 0;
    for (char c : params) {
        if (c == ';') {
            if (++count > 1) break;
        } else if (c >= '0' && c <= '9') {
            numbers[count] = numbers[count] * 10 + (c - '0');
        }
    }
    // An unknown ending stays other: the sequence still yields one key, and its bytes do not turn
    // into typed text.
    TermKey k = plain(KeyCode::other);
    switch (final) {
        case 'A': k.key.code = KeyCode::up; break;
        case 'B': k.key.code = KeyCode::down; break;
        case 'C': k.key.code = KeyCode::right; break;
        case 'D': k.key.code = KeyCode::left; break;
        case 'H': k.key.code = KeyCode::home; break;
        case 'F': k.key.code = KeyCode::end; break;
        case 'P': k.key.code = KeyCode::f1; break;
        case 'Q': k.key.code = KeyCode::f2; break;
        case 'R': k.key.code = KeyCode::f3; break;
        case 'S': k.key.code = KeyCode::f4; break;
        case '~':
        case '^': {  // rxvt marks Ctrl with '^'
            static constexpr std::array<std::pair<int, KeyCode>, 18> tilde = {{
                {1, KeyCode::home}, {7, KeyCode::home}, {4, KeyCode::end}, {8, KeyCode::end},
                {5, KeyCode::pageUp}, {6, KeyCode::pageDown},
                {11, KeyCode::f1}, {12, KeyCode::f2}, {13, KeyCode::f3}, {14, KeyCode::f4},
                {15, KeyCode::f5}, {17, KeyCode::f6}, {18, KeyCode::f7}, {19, KeyCode::f8},
                {20, KeyCode::f9}, {21, KeyCode::f10}, {23, KeyCode::f11}, {24, KeyCode::f12},
            }};
            for (const auto& [number, code] : tilde) {
                // The modifier number plays no part here: "5;5" looks up 5 for pageUp, and the
                // second 5 adds Ctrl below.
                if (number == numbers[0]) k.key.code = code;
            }
            if (final == '^') k.key.ctrl = true;
            break;
        }
        default: break;
    }
    // "ESC [ 1 ; 5 H" and "ESC [ 5 ; 5 ~": the second number holds the modifiers.
    if (count >= 1) applyModifier(k.key, numbers[1]);
    return k;
}

// The length of the UTF-8 character that starts with this byte (1 for a stray byte).
std::size_t utf8Length(unsigned char lead) {
    // Continuation bytes 0x80 to 0xBF, and 0xC0, 0xC1 and 0xF5 upward, cannot start a character
    // and count as one byte.
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

}  // namespace

std::vector<TermKey> KeyDecoder::feed(std::string_view bytes) {
    // Appending joins a sequence that was split over two reads.
    buffer_.append(bytes);
    return decode(false);
}

std::vector<TermKey> KeyDecoder::flush() { return decode(true); }

// Each break leaves i at the start of the unfinished sequence, so the erase at the end keeps just
// that tail. With final set, the same places consume the bytes instead.
std::vector<TermKey> KeyDecoder::decode(bool final) {
    std::vector<TermKey> keys;
    std::size_t i = 0;
    // b is the buffer itself, so buffer_ must not change until the loop is done.
    const std::string& b = buffer_;
    while (i < b.size()) {
        const unsigned char c = static_cast<unsigned char>(b[i]);
        if (c == static_cast<unsigned char>(kEsc)) {
            if (i + 1 >= b.size()) {
                if (!final) break;  // ESC alone so far: wait for more or for the pause
                keys.push_back(plain(KeyCode::escape));
                ++i;
                continue;
            }
            const char next = b[i + 1];
            if (next == '[' || next == 'O') {
                // "ESC [ [ A" .. "ESC [ [ E": F1..F5 of the Linux console.
                if (next == '[' && i + 2 < b.size() && b[i + 2] == '[') {
                    // "ESC [ [" still lacks its letter: wait for it, or drop the three bytes after
                    // the pause.
                    if (i + 3 >= b.size()) {
                        if (!final) break;
                        i = b.size();
                        continue;
                    }
                    const char f = b[i + 3];
                    // 'C' gives 'C' - 'A' + 1 = 3, hence f3.
                    keys.push_back(f >= 'A' && f <= 'E' ? plain(functionCode(f - 'A' + 1)) : plain(KeyCode::other));
                    i += 4;
                    continue;
                }
                // Walks over digits and semicolons to the final byte. In "ESC [ 1 ; 5 H" j stops
                // at 'H' and the parameters are "1;5".
                std::size_t j = i + 2;
                while (j < b.size() && ((b[j] >= '0' && b[j] <= '9') || b[j] == ';')) ++j;
                if (j >= b.size()) {
                    if (!final) break;
                    i = b.size();  // an unfinished sequence after the pause: dropped
                    continue;
                }
                keys.push_back(controlSequence(std::string_view(b).substr(i + 2, j - i - 2), b[j]));
                i = j + 1;
                continue;
            }
            // '[' and 'O' were taken above as the start of a sequence, so they do not get here.
            if (next >= 0x20 && next < 0x7f) {  // Alt+key: ESC then the key
                TermKey k = typed(next);
                k.key.alt = true;
                if (next == ' ') k.key.code = KeyCode::space;
                keys.push_back(k);
                i += 2;
                continue;
            }
            keys.push_back(plain(KeyCode::escape));  // ESC ESC, ESC Enter: the Esc key, then the rest
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            keys.push_back(plain(KeyCode::enter));
        } else if (c == '\t') {
            keys.push_back(plain(KeyCode::tab));
        } else if (c == 0x7f || c == 0x08) {
            TermKey k = plain(KeyCode::other);
            k.backspace = true;
            keys.push_back(k);
        } else if (c >= 1 && c <= 26) {  // Ctrl+letter
            TermKey k = plain(KeyCode::letter);
            k.key.ctrl = true;
            // Byte 3 gives 'C', which is Ctrl+C.
            k.key.letter = static_cast<char>('A' + c - 1);
            keys.push_back(k);
        } else if (c >= 0x20 && c < 0x7f) {
            keys.push_back(typed(static_cast<char>(c)));
        } else if (c >= 0x80) {
            const std::size_t n = utf8Length(c);
            // The character was cut by the end of the read: wait for its other bytes, or drop it
            // after the pause.
            if (i + n > b.size()) {
                if (!final) break;
                i = b.size();
                continue;
            }
            TermKey k = plain(KeyCode::other);
            // Such a character has no key code of its own; the input boxes take it from text.
            k.text = b.substr(i, n);
            keys.push_back(k);
            i += n;
            continue;
        }
        // Byte 0 and bytes 0x1C to 0x1F match no branch and are skipped without a key.
        ++i;
    }
    buffer_.erase(0, i);
    return keys;
}

}  // namespace sanguo::tty
