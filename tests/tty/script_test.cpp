/*
 * Turns each parsed script line into one short text and compares it with the text expected for
 * that line. Kind and argument end up in the same string, so a wrong kind and a wrong argument
 * fail the same comparison. One table covers accepted, empty and refused lines.
 */
#include "programs/tty/script_line.h"

#include <gtest/gtest.h>

#include "programs/tty/terminal_keys.h"

namespace sanguo::tty {
namespace {

// An action as one text: kind, then its key, text or time.
std::string described(const ScriptAction& a) {
    switch (a.kind) {
        case ScriptAction::none: return "none";
        case ScriptAction::press: return "key " + keyName(a.key);
        // The brackets make blanks at either end of the text visible in a failed comparison.
        case ScriptAction::menu: return "menu [" + a.text + "]";
        case ScriptAction::type: return "type [" + a.text + "]";
        case ScriptAction::ok: return "ok";
        case ScriptAction::cancel: return "cancel";
        case ScriptAction::yes: return "yes";
        case ScriptAction::no: return "no";
        case ScriptAction::wait: return "wait [" + a.text + "]";
        case ScriptAction::sleep: return "sleep " + std::to_string(a.milliseconds);
        case ScriptAction::help: return "help";
        case ScriptAction::quit: return "quit";
        case ScriptAction::invalid: return "invalid";
    }
    // Reached only when kind holds none of the values above; no case expects "?", so such an
    // action fails its comparison.
    return "?";
}

TEST(ScriptLine, EveryActionAndWhatIsNotUnderstood) {
    struct Case {
        const char* line;
        const char* action;
    };
    for (const Case& c : {
             // A trailing \r goes with the outer blanks, and key names match in any case: ctrl+n
             // comes back as Ctrl+N. After type only one blank separates, so a second one belongs
             // to the text.
             Case{"Enter", "key Enter"},
             Case{"  Ctrl+Home\r", "key Ctrl+Home"},
             Case{"Ctrl+5", "key Ctrl+5"},
             Case{"F12", "key F12"},
             Case{"ctrl+n", "key Ctrl+N"},
             Case{"menu 新游戏", "menu [新游戏]"},
             Case{"menu   查看玩家列表  ", "menu [查看玩家列表]"},
             Case{"type  127.0.0.1 ", "type [ 127.0.0.1 ]"},  // typed exactly, spaces and all
             Case{"type", "type []"},
             Case{"type ", "type []"},
             Case{"ok", "ok"},
             Case{"cancel", "cancel"},
             Case{"yes", "yes"},
             Case{"no", "no"},
             Case{"wait 开始战斗！", "wait [开始战斗！]"},
             Case{"sleep 1500", "sleep 1500"},
             Case{"?", "help"},
             Case{"quit", "quit"},
             Case{"", "none"},
             Case{"   ", "none"},
             Case{"# the first player", "none"},
             Case{"wait", "invalid"},
             Case{"menu ", "invalid"},
             Case{"sleep soon", "invalid"},
             Case{"sleep -5", "invalid"},
             Case{"Ctrl+Hyper", "invalid"},
             Case{"press the button", "invalid"},
         }) {
        EXPECT_EQ(described(parseScriptLine(c.line)), c.action) << c.line;
    }
    // The table compares only the kind of a refused line; its error must also hold a message.
    EXPECT_FALSE(parseScriptLine("jump").error.empty());
}

}  // namespace
}  // namespace sanguo::tty
