#pragma once
// The terminal front end of the player's session: 显示编辑框, 选择列表框, the
// message and input boxes and the menu as plain lines of text (no cursor
// movement, no colours), and the keys of the terminal or of a script mapped to
// the session's events. It holds no rule of the game.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "programs/tty/terminal_keys.h"
#include "client/game_client.h"
#include "client/key_table.h"
#include "client/keys.h"
#include "client/menu.h"
#include "client/question_queue.h"
#include "ports/dialogs.h"
#include "ports/display.h"

namespace sanguo::tty {

// Everything sanguo-tty prints goes through here: written at once, kept for
// the script's waits, CR LF turned into line breaks.
class Output {
public:
    explicit Output(std::function<void(std::string_view)> write) : write_(std::move(write)) {}
    void print(std::string_view text);
    // A line and its line break.
    void line(std::string_view text);
    const std::string& all() const { return all_; }
    // Called after every print (the script's waits look here).
    void setListener(std::function<void()> listener) { listener_ = std::move(listener); }

    // The line of an open input box ("> " and what is typed). Whatever else is
    // printed meanwhile goes on lines of its own, and the line is printed
    // again after it, so the player always ends on what he is typing.
    void startPrompt(std::string_view line);
    // Typed characters: printed and added to the line.
    void echo(std::string_view typed);
    // The line as it stands now, printed later if something comes between.
    void setPrompt(std::string line) { prompt_ = std::move(line); }
    // The box is answered: the next print starts on a fresh line.
    void endPrompt() { prompt_.reset(); }

private:
    void put(const std::string& plain);

    std::function<void(std::string_view)> write_;
    std::function<void()> listener_;
    std::string all_;
    std::optional<std::string> prompt_;
    bool promptOnScreen_ = false;  // the last thing printed is the prompt's line
};

// A box that opens by itself (a challenge, a request of the opponent: not
// the answer to a key of the player) takes no key of the terminal this long
// after it appears, so a key meant for the list does not answer it.
inline constexpr int kUnbiddenBoxPauseMs = 500;

class TtyFrontEnd final : public Display, public client::QuestionView {
public:
    explicit TtyFrontEnd(Output& out);
    void attach(client::GameClient& game);
    // Leaving the program ("退出游戏" and "quit").
    void setQuit(std::function<void()> quit) { quit_ = std::move(quit); }
    // The refusal of a key a box does not take yet (the game's "ban").
    void setRefusal(std::function<void()> refuse) { refuse_ = std::move(refuse); }
    // The time in milliseconds, for the pause of a box that opened by itself
    // (a steady clock unless a test gives its own).
    void setClock(std::function<std::int64_t()> nowMs) { now_ = std::move(nowMs); }

    // ---- Display
    void setText(const std::string& text, Caret caret) override;
    void appendLine(const std::string& line) override;
    void setList(const std::string& header, const std::vector<ListItem>& items) override;
    void clearList() override;
    void selectItem(int index) override;
    int selectedIndex() const override { return selected_; }
    void enableText(bool enabled) override { textEnabled_ = enabled; }
    void enableList(bool enabled) override { listEnabled_ = enabled; }
    void focusText() override { focus_ = client::Control::text; }
    void focusList() override { focus_ = client::Control::list; }

    // ---- the questions: the session's Dialogs port, shown one at a time
    Dialogs& questions() { return questions_; }
    void queued(const Question& question) override;
    void showQuestion(const Question& question) override;

    // ---- input
    // A key from the terminal (raw mode): the open box, the open menu, the
    // menu letters, the shortcuts, Tab and the focused control, in that order.
    // A box that opened by itself less than kUnbiddenBoxPauseMs ago refuses it.
    void onTerminalKey(const TermKey& key);
    // A key named by a script line: the script has waited for what it answers,
    // so a box takes it at once.
    void pressKey(const client::Key& key);
    // "menu TEXT": false when no item's caption contains TEXT.
    bool chooseMenu(std::string_view text);
    // "type TEXT": false when no input box is open.
    bool typeAnswer(const std::string& text);
    // "ok", "cancel", "yes", "no": false when no box is open or it has no such button.
    bool answer(Button button);
    bool questionOpen() const { return questions_.open() != nullptr; }
    // "?": the keys of what is shown now.
    void printHelp();

    client::Control focus() const { return focus_; }

private:
    struct OpenMenu {
        std::size_t entry;   // the row of menuTable() that opened it
        int selected = -1;   // position among its visible items
    };

    // ---- keys
    void handleKey(const TermKey& key);

    // ---- boxes
    void finishQuestion(Button button, std::string text);
    bool questionKey(const TermKey& key);
    bool isInput(const Question& q) const;
    // Typed text as the open box shows it (stars in a password box), and its line.
    std::string shown(std::string_view typed) const;
    std::string promptLine() const;

    // ---- menus
    std::vector<std::size_t> menuItems(std::size_t entry) const;
    std::string itemLine(std::size_t row, int number) const;
    std::string captionOf(std::size_t row) const;
    bool openMenuByLetter(char letter);
    void openMenu(std::size_t entry, bool sub);
    void chooseRow(std::size_t row);
    bool menuKey(const TermKey& key);
    void runCommand(client::Command command);

    // ---- controls
    // A key for the focused control; typed is what it types, when known.
    void controlKey(const client::Key& key, std::string_view typed = {});
    // A key of the terminal's own rows of the key table.
    void terminalKey(const client::KeyRow& row, const client::Key& key);
    void moveSelection(int index);
    void readTextLine(int index);
    void switchFocus();

    Output& out_;
    client::GameClient* game_ = nullptr;
    std::function<void()> quit_;
    std::function<void()> refuse_;
    std::function<std::int64_t()> now_;

    std::vector<std::string> textLines_;
    int textLine_ = 0;
    std::string header_;
    std::vector<ListItem> items_;
    int selected_ = -1;
    bool textEnabled_ = true;
    bool listEnabled_ = true;
    client::Control focus_ = client::Control::text;

    client::QuestionQueue questions_{*this};
    int acting_ = 0;              // above 0 while a key or a script line of the player is handled
    std::set<int> unbidden_;      // the questions asked while none was: they opened by themselves
    std::int64_t keysFrom_ = 0;   // the open box takes keys of the terminal from this time on
    std::string typed_;  // the input box's line while keys are typed into it

    std::vector<OpenMenu> menus_;
};

}  // namespace sanguo::tty
