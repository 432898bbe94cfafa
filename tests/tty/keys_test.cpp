/*
 * Feeds raw terminal bytes to KeyDecoder and compares the keys that come out, written as one line
 * of names by a helper. The first test decodes whole sequences, the second cuts them into pieces
 * to check what the decoder holds back between calls, and the third takes key names through
 * parseKeyName and keyName and back.
 */
#include "programs/tty/terminal_keys.h"

#include <gtest/gtest.h>

namespace sanguo::tty {
namespace {

// The names of the keys decoded from bytes, "|" between them; typed text in quotes.
std::string names(const std::vector<TermKey>& keys) {
    std::string s;
    for (const TermKey& k : keys) {
        if (!s.empty()) s += "|";
        // Asked first, because Backspace is told by a flag of its own and not by the key's name.
        if (k.backspace) {
            s += "Backspace";
        } else if (k.key.code == client::KeyCode::other && !k.text.empty()) {
            // The quotes keep typed text apart from named keys: a typed question mark becomes "?"
            // in quotes, while a key the game does not know has no text and comes out as a bare ?
            // from keyName.
            s += (k.key.alt ? "Alt+\"" : "\"") + k.text + "\"";
        } else {
            s += keyName(k.key);
        }
    }
    return s;
}

TEST(KeyDecoder, XtermAndLinuxConsoleSequences) {
    struct Case {
        const char* bytes;
        const char* keys;
    };
    for (const Case& c : {
             // Some literals are written in two parts, as "\x1b" "f", because a hex escape takes
             // in every hex digit after it: \x1bf would be read as one number too large for a
             // char.
             Case{"\r", "Enter"},
             Case{"\n", "Enter"},
             Case{" ", "Space"},
             Case{"\t", "Tab"},
             Case{"\x7f", "Backspace"},
             Case{"\x1b[A\x1b[B\x1b[C\x1b[D", "Up|Down|Right|Left"},
             Case{"\x1bOA\x1bOB", "Up|Down"},  // application cursor keys
             Case{"\x1b[H\x1b[F\x1bOH\x1bOF", "Home|End|Home|End"},
             Case{"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", "Home|End|Home|End"},  // console, rxvt
             Case{"\x1b[5~\x1b[6~", "PgUp|PgDn"},
             Case{"\x1b[1;5H\x1b[1;5F", "Ctrl+Home|Ctrl+End"},
             Case{"\x1b[7^\x1b[8^", "Ctrl+Home|Ctrl+End"},  // rxvt
             Case{"\x1bOP\x1bOQ\x1bOR\x1bOS", "F1|F2|F3|F4"},
             Case{"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", "F1|F2|F3|F4|F5"},  // Linux console
             Case{"\x1b[11~\x1b[15~\x1b[17~\x1b[18~\x1b[19~", "F1|F5|F6|F7|F8"},
             Case{"\x1b[20~\x1b[21~\x1b[23~\x1b[24~", "F9|F10|F11|F12"},
             Case{"\x1b[1;2P", "Shift+F1"},
             Case{"\x0e\x03\x13\x19", "Ctrl+N|Ctrl+C|Ctrl+S|Ctrl+Y"},  // raw mode: Ctrl+C is a key
             Case{"\x1b" "f\x1bV", "Alt+F|Alt+Shift+V"},  // Alt+letter opens a menu
             Case{"\x1b" "5", "Alt+5"},
             Case{"\x1b<", "Alt+\"<\""},
             Case{"a5?", "A|5|\"?\""},
             Case{"\xe5\xbc\xa0\xe4\xb8\x89", "\"\xe5\xbc\xa0\"|\"\xe4\xb8\x89\""},  // 张三, one key each
             Case{"\x1b\x1b[A", "Esc|Up"},
             Case{"\x1b[2~", "?"},  // Insert: no key of the game
         }) {
        // A new decoder for each row, so an unfinished sequence cannot run into the next one.
        KeyDecoder d;
        std::vector<TermKey> keys = d.feed(c.bytes);
        // Whatever feed still holds back is released here and added after the keys already
        // decoded, which keeps the typed order.
        const auto rest = d.flush();
        keys.insert(keys.end(), rest.begin(), rest.end());
        EXPECT_EQ(names(keys), c.keys) << "bytes " << testing::PrintToString(std::string(c.bytes));
    }
}

TEST(KeyDecoder, LoneEscIsEscOnlyAfterThePauseAndSplitSequencesJoin) {
    // One decoder serves the whole test, so each part must leave it with nothing pending for the
    // next.
    KeyDecoder d;
    EXPECT_TRUE(d.feed("\x1b").empty());
    EXPECT_TRUE(d.pending());
    // The pieces add up to \x1b[1;5H; no key may come out before the final H, or the start would
    // be mistaken for Esc and typed characters.
    EXPECT_EQ(names(d.feed("[")), "");
    EXPECT_EQ(names(d.feed("1;5")), "");
    EXPECT_EQ(names(d.feed("H")), "Ctrl+Home");
    EXPECT_FALSE(d.pending());

    EXPECT_TRUE(d.feed("\x1b").empty());
    // No clock is involved: calling flush stands for the pause, and it turns the waiting byte into
    // Esc.
    EXPECT_EQ(names(d.flush()), "Esc");

    // Two of the three bytes of one UTF-8 character; the third completes it as a single key.
    EXPECT_TRUE(d.feed("\xe5\xbc").empty());  // half a character waits for the rest
    EXPECT_EQ(names(d.feed("\xa0")), "\"\xe5\xbc\xa0\"");
}

TEST(KeyNames, ReadBackAsWrittenInAnyCase) {
    for (const char* name : {"Enter", "Space", "Esc", "Tab", "Up", "Down", "Left", "Right", "PgUp", "PgDn",
                             "Home", "End", "Ctrl+Home", "Ctrl+End", "Ctrl+5", "Ctrl+0", "F1", "F12", "Ctrl+N",
                             "Alt+F", "Shift+Tab"}) {
        // These names are already in the form keyName writes, so the round trip must return them
        // unchanged.
        const auto key = parseKeyName(name);
        ASSERT_TRUE(key) << name;
        EXPECT_EQ(keyName(*key), name);
    }
    struct Alias {
        const char* typed;
        const char* name;
    };
    // Other spellings and cases are accepted when reading but come back in the one standard form,
    // as "escape" does in "Esc".
    for (const Alias& a : {Alias{"escape", "Esc"}, Alias{"PageUp", "PgUp"}, Alias{"pagedown", "PgDn"},
                           Alias{"ctrl+n", "Ctrl+N"}, Alias{"Return", "Enter"}, Alias{"f10", "F10"}}) {
        const auto key = parseKeyName(a.typed);
        ASSERT_TRUE(key) << a.typed;
        EXPECT_EQ(keyName(*key), a.name);
    }
    // The function keys end at F12, so F13 is refused like F0. A modifier without a key, an
    // unknown modifier and two letters together are refused as well.
    for (const char* bad : {"", "F13", "F0", "Ctrl+", "Hyper+A", "Enterr", "AB", "+"}) {
        EXPECT_FALSE(parseKeyName(bad)) << bad;
    }
}

}  // namespace
}  // namespace sanguo::tty
