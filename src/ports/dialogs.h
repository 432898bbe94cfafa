#pragma once
// The Dialogs port: the message boxes and input boxes through which the game
// tells the player something or asks for a choice, a password or a number.
// The core only asks; the answer comes back as an event, so tests script the
// answers without a window.
//
// All texts are UTF-8 in memory.

#include <string>

namespace sanguo {

enum class QuestionKind {
    messageOk,           // message box, OK
    messageOkCancel,     // message box, OK and Cancel
    messageYesNoCancel,  // message box, Yes, No and Cancel
    inputText,           // input box, plain text
    inputMasked,         // input box, masked (a password)
    inputInteger,        // input box, whole number
};

// A question put to the player. The core gives each one a fresh id.
struct Question {
    int id = 0;
    QuestionKind kind = QuestionKind::messageOk;
    std::string text;     // the prompt or the message
    std::string title;    // the caption; empty = the platform's default
    std::string initial;  // input boxes: the text the box opens with
};

enum class Button { ok, cancel, yes, no };

// The player's answer, handed back to GameClient::onAnswer. A message box
// closed with the window's close button answers cancel (OK-only: ok).
struct Answer {
    int id = 0;
    Button button = Button::ok;
    std::string text;  // input boxes: what was typed (integer boxes: its digits)
};

// Modal boxes, asked but never awaited: ask() shows the box and returns at
// once; the answer comes later as an event. Several questions may be open; a
// front end may show them one after another.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void ask(const Question& question) = 0;
};

}  // namespace sanguo
