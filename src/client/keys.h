#pragma once
// The key presses a front end hands to GameClient: which of the two controls
// had the focus, the key and the modifiers held. The Qt window, the terminal
// front end, the bot and the tests all speak in these, and name them alike
// ("Ctrl+Home", "F4", "Ctrl+N": the menu's shortcuts, the help, the scripts).

#include <optional>
#include <string>
#include <string_view>

namespace sanguo::client {

// The two controls whose keys drive the game.
enum class Control { text, list };  // 显示编辑框, 选择列表框

enum class KeyCode {
    enter, space, escape, tab,
    up, down, left, right,
    pageUp, pageDown, home, end,
    digit0, digit1, digit2, digit3, digit4, digit5, digit6, digit7, digit8, digit9,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    letter,  // a letter key; Key::letter says which
    other,
};

// One key press on a control, with the modifiers held.
struct Key {
    KeyCode code = KeyCode::other;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    char letter = 0;  // 'A'..'Z' when code is KeyCode::letter
};

// "Ctrl+Home", "Alt+F", "Enter", "F12", "5", "Ctrl+5", "Ctrl+N"; "?" for KeyCode::other.
std::string keyName(const Key& key);
// The key of a name as keyName writes it (any letter case; "Escape",
// "PageUp", "PageDown" and "Return" too); nothing for an unknown name.
std::optional<Key> parseKeyName(std::string_view name);

}  // namespace sanguo::client
