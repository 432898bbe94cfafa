#pragma once
// One line of a sanguo-tty script (standard input that is not a terminal):
// a key name, or an action on the menu, the open box, the script's pace.

#include <string>
#include <string_view>

#include "client/keys.h"

namespace sanguo::tty {

struct ScriptAction {
    enum Kind {
        none,     // an empty line or a comment ("# ...")
        press,    // "Enter", "Ctrl+Home", "F4", "Ctrl+5" …
        menu,     // "menu TEXT": the menu item whose caption contains TEXT
        type,     // "type TEXT": answers the open input box with TEXT
        ok,       // answers the open box
        cancel,
        yes,
        no,
        wait,     // "wait TEXT": holds the script until TEXT has been printed
        sleep,    // "sleep MS"
        help,     // "?": the keys of the current view
        quit,
        invalid,  // not understood; error says why
    };
    Kind kind = none;
    client::Key key;
    std::string text;
    int milliseconds = 0;
    std::string error;
};

ScriptAction parseScriptLine(std::string_view line);

}  // namespace sanguo::tty
