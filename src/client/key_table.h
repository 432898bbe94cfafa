#pragma once
// Every key of the game in one table: the key and its modifiers, the controls
// it acts in, whose key it is (the session's, the host's window's, or a front
// end's own), what it does, the menu item whose shortcut it is and its help
// line. GameClient, the window's two controls and menu, and the terminal's
// keys and help all read it; a new key is one row here.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "client/keys.h"
#include "client/menu.h"

namespace sanguo::client {

// Whether a modifier must be held, must not be, or does not matter.
enum class Held : unsigned char { no, yes, any };

// The controls a key acts in (its focus).
enum KeyControls : unsigned char { inText = 1, inList = 2, inBoth = inText | inList };

// Whose key it is.
enum class KeyOwner : unsigned char {
    game,      // GameClient's, in both programs
    host,      // the hosting window's, while it hosts a battlefield
    window,    // the window's own: its controls keep it, or it is a key of the window
    terminal,  // the terminal front end's own
};

// What a key does.
enum class KeyAction : unsigned char {
    // the session's
    command,     // the menu item's command (its shortcut)
    escape,      // 免战, 隐藏 and 常态 in turn; in a battle retreat or flight
    emote,       // the emote of the digit
    olderNews,   // a page further back in the news
    newerNews,
    oldestNews,
    newestNews,
    itemInfo,    // information on the selected item of 选择列表框
    itemAct,     // act on the selected item
    // the host's window
    hideToTray,
    hostNews,
    sendNotice,  // the selected notice to every player
    // the front ends' own
    switchControl,  // Tab: 显示编辑框 ⇄ 选择列表框
    reviewText,     // the caret walks 显示编辑框 (the terminal reads it line by line)
    walkList,       // the selection of 选择列表框 moves
    repeatText,     // the last text again
    olderText,      // the texts written before
    newerText,
    speakEveryText, // the game reads every text itself, or not
    openMenu,       // the menu of the bar with that access letter
    standIn,        // a terminal's stand-in for a Ctrl key it cannot send
    textBoxKey,     // a key of 显示编辑框, whichever control has the focus
    showKeys,       // these keys, as help
};

// One key, or a run of keys of one kind (Ctrl+0 … Ctrl+9, Up … Right).
struct KeyRow {
    KeyCode code = KeyCode::other;
    KeyCode last = KeyCode::other;  // the last of the run; other: code alone
    char letter = 0;                // with KeyCode::letter; 0: any letter
    std::string_view typed;         // a key known by what it types ("?", "<" with Alt); code is other
    Held ctrl = Held::no;
    Held shift = Held::no;
    Held alt = Held::no;
    unsigned char controls = inBoth;
    KeyOwner owner = KeyOwner::game;
    KeyAction action = KeyAction::command;
    std::optional<Command> command;  // with KeyAction::command
    KeyCode standsFor = KeyCode::other;  // standIn: Ctrl with this key; other: Ctrl with the same key
    // The help: the keys as the player reads them (keyName() when empty), what
    // they do, and the help's line they share (0: not in the help).
    std::string_view keys;
    std::string_view help;
    int helpLine = 0;
};

std::span<const KeyRow> keyTable();

// The first row of that owner for this key in this control; typed is what the
// key types, when known (the terminal).
const KeyRow* findKey(KeyOwner owner, Control control, const Key& key, std::string_view typed = {});

// The command whose shortcut this key is, if any.
std::optional<Command> commandForShortcut(const Key& key);
// The shortcut key of a menu item, if it has one.
std::optional<Key> shortcutOf(Command command);
// A row's first key (for a menu's shortcut, a window's key sequence).
Key firstKey(const KeyRow& row);
// The keys of a row as its help names them: "F1", "Ctrl+0…Ctrl+9", "上下箭头、Home、End",
// the menus of the bar by their letters.
std::string keysOf(const KeyRow& row);

// What Space, Enter, the Ctrl digits and Esc mean in a view of 选择列表框, as
// a line of help; empty when the view has nothing of its own.
std::string_view viewKeysHelp(int listView);

}  // namespace sanguo::client
