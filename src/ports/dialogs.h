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

// What a question asks. Its answer is read by it, and a player who is not a
// person (a practice bot) answers by it, never by the question's words.
enum class Topic {
    information,       // a message: nothing to answer but OK
    nickname,          // a new game's nickname
    serverAddress,     // the battlefield's address
    continueNickname,  // the nickname of a continued game
    continuePassword,  // the password of a continued game
    retakenNickname,   // another nickname: the one given is taken on this battlefield
    password,          // a new access password
    passwordAgain,     // the new access password once more
    challenge,         // another player's challenge: accept or decline
    retreat,           // a retreat that costs gold: go ahead or not
    scoreReport,       // the score report copied: the forum, the home page or neither
    welcome,           // the window's greeting before the game loads
    playerLimit,       // the host: how many players the battlefield takes
    hostAddress,       // the host: the battlefield's address, copied to the clipboard
    exitGame,          // leave the program?
    destroyServer,     // the host leaves: empty the battlefield's backup?
};

// A question put to the player. Whoever asks gives each one a fresh id.
struct Question {
    int id = 0;
    Topic topic = Topic::information;
    QuestionKind kind = QuestionKind::messageOk;
    std::string text;     // the prompt or the message
    std::string title;    // the caption; empty = the platform's default
    std::string initial;  // input boxes: the text the box opens with
};

enum class Button { ok, cancel, yes, no };

// The player's answer, handed back to whoever asked. A message box closed
// with the window's close button answers cancel (OK-only: ok).
struct Answer {
    int id = 0;
    Button button = Button::ok;
    std::string text;  // input boxes: what was typed (integer boxes: its digits)
};

// Modal boxes, asked but never awaited: ask() returns at once; the answer
// comes later as an event. Several questions may be asked before the first is
// answered; the player sees them one after another.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void ask(const Question& question) = 0;
};

}  // namespace sanguo
