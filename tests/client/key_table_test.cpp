// The key table: no row hidden behind another of its owner, and no key of the
// session kept by a front end's control before the session sees it.

#include "client/key_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace sanguo::client {
namespace {

struct Press {
    Control control;
    Key key;
    std::string_view typed;
};

// Every press a row answers: each key of its run, each letter it takes, each
// way of holding the modifiers it allows, in each of its controls.
std::vector<Press> pressesOf(const KeyRow& row) {
    std::vector<Press> presses;
    const KeyCode last = row.last == KeyCode::other ? row.code : row.last;
    auto ways = [](Held h) { return h == Held::any ? std::vector<bool>{false, true} : std::vector<bool>{h == Held::yes}; };
    for (Control control : {Control::text, Control::list}) {
        if (!(row.controls & (control == Control::text ? inText : inList))) continue;
        for (int code = static_cast<int>(row.code); code <= static_cast<int>(last); ++code) {
            const char from = row.code == KeyCode::letter ? (row.letter ? row.letter : 'A') : 0;
            const char to = row.code == KeyCode::letter ? (row.letter ? row.letter : 'Z') : 0;
            for (char letter = from; letter <= to; ++letter)
                for (bool ctrl : ways(row.ctrl))
                    for (bool shift : ways(row.shift))
                        for (bool alt : ways(row.alt))
                            presses.push_back({control, Key{static_cast<KeyCode>(code), ctrl, shift, alt, letter}, row.typed});
        }
    }
    return presses;
}

TEST(KeyTable, EveryRowAnswersItsKeysAndNoControlKeepsAKeyOfTheSession) {
    for (const KeyRow& row : keyTable()) {
        const std::vector<Press> presses = pressesOf(row);
        ASSERT_FALSE(presses.empty()) << keysOf(row);
        for (const Press& p : presses) {
            EXPECT_EQ(findKey(row.owner, p.control, p.key, p.typed), &row)
                << keysOf(row) << " hidden behind another row as " << keyName(p.key);
            if (row.owner == KeyOwner::game) continue;
            // What the window's controls or the terminal keep for themselves never reaches the session.
            const KeyRow* game = findKey(KeyOwner::game, p.control, p.key, p.typed);
            EXPECT_TRUE(row.owner == KeyOwner::host || game == nullptr)
                << keyName(p.key) << " is the session's " << keysOf(*game) << " and kept as " << keysOf(row);
        }
    }
}

}  // namespace
}  // namespace sanguo::client
