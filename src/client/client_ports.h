#pragma once
// The ports of the player's side: everything GameClient needs of the window,
// the dialogs, the connection to the battlefield, the game clock, config.ini
// and the operating system. src/platform implements them over Qt (and the
// terminal front end over lines of text); tests use recording fakes.
//
// Together with the Sound, MusicPlayer and Random ports (audio/sound.h,
// ports/random.h) these are the only way the player's core acts on the world.
// Also here: the plain event types a front end hands to GameClient (keys,
// menu commands, answers).
//
// All texts are UTF-8 in memory; the Link carries GBK bytes.

#include <string>
#include <string_view>
#include <vector>

namespace sanguo::client {

// ---------------------------------------------------------------- Display

// One line of 选择列表框 after the header: its text and its item value (a
// position in myGenerals, a player number, a roster number, a notice number).
struct ListItem {
    std::string text;
    int value = 0;
};

// Where the caret of 显示编辑框 stands after its text is replaced.
enum class Caret { start, end };

// The two live controls of the main window: the read-only text box 显示编辑框,
// which the screen reader speaks when it takes the focus, and the list box
// 选择列表框 with item 0 a header and choices from item 1.
class Display {
public:
    virtual ~Display() = default;

    // Replaces the whole text of 显示编辑框. Lines are separated by "\r\n".
    virtual void setText(const std::string& text, Caret caret = Caret::start) = 0;
    // Adds "\r\n" + line at the end of 显示编辑框 and puts the caret at the
    // end; the focus stays where it is (the emote lines).
    virtual void appendLine(const std::string& line) = 0;

    // Replaces 选择列表框 with the header as item 0 and the items from item 1.
    // Nothing is selected afterwards.
    virtual void setList(const std::string& header, const std::vector<ListItem>& items) = 0;
    // Empties 选择列表框 (no header either).
    virtual void clearList() = 0;
    // Selects the item at that index (0 = the header); -1 selects nothing.
    virtual void selectItem(int index) = 0;
    // The index of the selected item; -1 when nothing is selected.
    virtual int selectedIndex() const = 0;

    virtual void enableText(bool enabled) = 0;
    virtual void enableList(bool enabled) = 0;
    virtual void focusText() = 0;
    virtual void focusList() = 0;
};

// ---------------------------------------------------------------- Dialogs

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

// ---------------------------------------------------------------- Link

// The connection of this player to a battlefield (the TCP client 游戏客户).
// Framing is the Link's business: send() takes one whole message, and each
// message that arrives is handed to GameClient::onMessage whole.
class Link {
public:
    virtual ~Link() = default;
    // Starts connecting; success is told by GameClient::onConnected, a connect
    // that fails (refused, unreachable, no answer in time, an address that
    // cannot be read) by GameClient::onConnectFailed, never from inside this call.
    // A connection that had been made and ends is told by GameClient::onClosed.
    virtual void connect(const std::string& host, int port) = 0;
    // Sends one message (GBK bytes). False when it could not be sent: the
    // connection is no longer there or the write failed.
    virtual bool send(std::string_view gbkMessage) = 0;
    // Drops the connection; no onClosed follows for a close the core asked for.
    virtual void close() = 0;
};

// ---------------------------------------------------------------- Clock

// 游戏时钟: calls GameClient::onTick every period.
class Clock {
public:
    virtual ~Clock() = default;
    // The period in milliseconds; 0 stops the clock.
    virtual void setPeriod(int milliseconds) = 0;
};

// ---------------------------------------------------------------- Settings

// Addresses and constants the player's program keeps as settings. The values
// here are the defaults; Settings::constants() may give others.
struct ClientConstants {
    // The forum thread that lists recommended servers ("[1号服务器地址]" …).
    std::string recommendedServersPage =
        "https://velmora.example.org/forum.php?mod=viewthread&tid=283&extra=page%3D1";
    // The forum thread where score reports are posted.
    std::string reportThread = "https://velmora.example.org/forum.php?mod=viewthread&tid=280&extra=page%3D1";
    // The community's pages of the Help menu (the administrators' chat links
    // are those of gameInfo).
    std::string homePage = "https://velmora.example.org/";
    std::string updatesPage = "https://velmora.example.org/forum.php?mod=viewthread&tid=275&extra=page%3D1";
    std::string discussionPage = "https://velmora.example.org/forum.php?mod=viewthread&tid=276&extra=page%3D1";
    std::string shopPage = "https://ostrelle.example.org/shop";
    // The local help page, next to the program.
    std::string helpPage = "游戏操作说明.html";
    // The two constants of the score report's identification code:
    // (score + gold + A) × (generals + B).
    long long scoreCodeA = 1982;
    long long scoreCodeB = 7;
};

// config.ini (section "sanguo", key "server": the last server address) and the
// program's other settings.
class Settings {
public:
    virtual ~Settings() = default;
    // The value of a key; empty when the file, the section or the key is missing.
    virtual std::string read(const std::string& section, const std::string& key) = 0;
    // Writes one key, keeping the rest of the file. Failures are not reported.
    virtual void write(const std::string& section, const std::string& key,
                       const std::string& value) = 0;
    virtual ClientConstants constants() const { return {}; }
};

// ---------------------------------------------------------------- System

// What the operating system tells and does for the player's program.
class System {
public:
    virtual ~System() = default;
    virtual std::string hostName() = 0;
    virtual std::string ipAddress() = 0;
    // The system disk's model text followed directly by its serial number
    // (empty when the disk cannot be asked).
    virtual std::string diskIdentity() = 0;
    // The local date and time as text, for the record's connection lines.
    virtual std::string dateTimeText() = 0;
    // Puts the text on the clipboard; failures are not reported.
    virtual void setClipboard(const std::string& text) = 0;
    // Hands an address (web page, local file, chat link) to the system's "open".
    virtual void openAddress(const std::string& address) = 0;
    // Starts reading a web page; the bytes (as the server sent them) arrive
    // later in GameClient::onHttpPage with the same request id.
    virtual void httpGet(int requestId, const std::string& url) = 0;
};

// ---------------------------------------------------------------- events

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

}  // namespace sanguo::client
