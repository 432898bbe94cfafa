/*
 * Presents the game's texts, lists, boxes and menus as printed lines, and leads keys and script
 * actions back to the game. A key passes through handleKey() to the open box, else to the open
 * menu, else to the control with the focus; from there it may become a command, a move within the
 * list or text, or a key for the game. Script actions join the same paths through pressKey(),
 * answer(), typeAnswer() and chooseMenu(). Printing ends in Output::put(), which records the text
 * before telling the listener. acting_ is above zero while such input is handled, which separates
 * boxes the player caused from unbidden ones.
 */
#include "programs/tty/tty_front_end.h"

#include <algorithm>
#include <chrono>
#include <map>

namespace sanguo::tty {

namespace {

using client::Command;
using client::Control;
using client::Key;
using client::KeyAction;
using client::KeyCode;
using client::KeyOwner;
using client::KeyRow;

// Lines of 显示编辑框 ("\r\n" between them).
std::vector<std::string> splitLines(std::string_view text) {
    // "a\r\nb\r\n" gives "a" and "b". An empty text gives one empty line, so the result has at
    // least one element.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (nl == std::string_view::npos || nl + 1 == text.size()) break;  // a closing break ends the text
        start = nl + 1;
    }
    return lines;
}

// Callers add their own breaks afterwards, so the spacing is the same however the text ended.
// Breaks inside the text stay.
std::string withoutTrailingBreaks(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return std::string(text);
}

// "新游戏_首次连接服务器(&N)" reads "新游戏_首次连接服务器(N)".
std::string spoken(std::string_view caption) {
    // A '&' before another '&' is kept and the second dropped, so "A&&B" reads "A&B". A single '&'
    // at the very end stays.
    std::string s;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size() && caption[i + 1] != '&') continue;
        s += caption[i];
    }
    return s;
}

// Gives 'N' for "(&N)" and 0 when no character is marked. Lower case is raised because the letters
// it is compared with are upper case.
char accessLetter(std::string_view caption) {
    const std::size_t amp = caption.find('&');
    if (amp == std::string_view::npos || amp + 1 >= caption.size()) return 0;
    const char c = caption[amp + 1];
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Gives 0 to 9, or -1 for a key that is no digit. Needs the ten digit codes to follow one another.
int digitOf(const Key& key) {
    const int code = static_cast<int>(key.code);
    const int zero = static_cast<int>(KeyCode::digit0);
    return code >= zero && code <= zero + 9 ? code - zero : -1;
}

// Shift is not looked at, so Shift+Enter still counts as Enter.
bool isKey(const Key& key, KeyCode code) { return key.code == code && !key.ctrl && !key.alt; }

// The number of bytes of the last UTF-8 character of a text.
std::size_t lastCharacter(std::string_view s) {
    // Steps back over continuation bytes (binary 10xxxxxx) to the lead byte. For "a中", four bytes,
    // n goes 1, 2, 3 and the result is 3. The min makes it 0 for an empty text.
    std::size_t n = 1;
    while (n < s.size() && (static_cast<unsigned char>(s[s.size() - n]) & 0xC0) == 0x80) ++n;
    return std::min(n, s.size());
}

// One star for each character, not each byte: continuation bytes are passed over, so "a中" becomes
// "**".
std::string masked(std::string_view text) {
    std::string stars;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) stars += '*';
    }
    return stars;
}


// The steady clock does not jump when the system time is set, so a pause measured with it keeps
// its length.
std::int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Marks the handling of what the player did: a box asked meanwhile is his doing.
class Acting {
public:
    // A depth and not a flag, because handlers nest: handleKey() leads to answer(), which marks
    // again, and the end of the inner one must not clear the outer mark. The destructor covers the
    // early returns.
    explicit Acting(int& depth) : depth_(depth) { ++depth_; }
    ~Acting() { --depth_; }
    Acting(const Acting&) = delete;
    Acting& operator=(const Acting&) = delete;

private:
    int& depth_;
};

}  // namespace

// ------------------------------------------------------------------ Output

void Output::print(std::string_view text) {
    // Drops '\r' only before '\n'; a lone one stays.
    std::string plain;
    plain.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        plain += text[i];
    }
    // Nothing to show, so the prompt is neither left nor drawn again.
    if (plain.empty()) return;
    // The cursor stands behind the typed text, so new output has to begin on a fresh line.
    if (promptOnScreen_) {
        plain.insert(0, "\n");
        promptOnScreen_ = false;
    }
    // The prompt is drawn again below the output. With "> ab" on screen, printing "hi\n" writes
    // "\nhi\n> ab", and typing goes on where it was.
    if (prompt_) {
        if (plain.back() != '\n') plain += '\n';
        plain += *prompt_;
        promptOnScreen_ = true;
    }
    put(plain);
}

// A prompt already on screen is left standing and the new one starts on the line below, which is
// how an emptied or replaced input line is shown.
void Output::startPrompt(std::string_view line) {
    prompt_ = std::string(line);
    put((promptOnScreen_ ? "\n" : "") + *prompt_);
    promptOnScreen_ = true;
}

// The text also joins prompt_, so that a later print() repeats it with the prompt.
void Output::echo(std::string_view typed) {
    if (prompt_) *prompt_ += typed;
    put(std::string(typed));
}

// Everything shown passes through here. all_ must grow before the listener is called, since the
// listener may search it for the new text.
void Output::put(const std::string& plain) {
    all_ += plain;
    if (write_) write_(plain);
    if (listener_) listener_();
}

void Output::line(std::string_view text) { print(std::string(text) + "\n"); }

// ------------------------------------------------------------------ Display

TtyFrontEnd::TtyFrontEnd(Output& out) : out_(out), now_(steadyMs) {}

void TtyFrontEnd::setText(const std::string& text, Caret caret) {
    textLines_ = splitLines(text);
    // textLine_ is the line the review keys start from: the last one or the first, as the caret
    // says.
    textLine_ = caret == Caret::end ? static_cast<int>(textLines_.size()) - 1 : 0;
    const std::string whole = withoutTrailingBreaks(text);
    // A text of nothing but breaks prints nothing, yet it has replaced the lines for review.
    if (!whole.empty()) out_.print(whole + "\n\n");
}

// The line is kept as one review line, and the review position moves to it.
void TtyFrontEnd::appendLine(const std::string& line) {
    textLines_.push_back(line);
    textLine_ = static_cast<int>(textLines_.size()) - 1;
    out_.print(line + "\n\n");
}

void TtyFrontEnd::setList(const std::string& header, const std::vector<ListItem>& items) {
    header_ = header;
    items_ = items;
    // selected_ counts the header as 0 and the items from 1; -1 means no selection. With a new
    // list, any old selection is void.
    selected_ = -1;
    std::string text = header + "\n";
    for (const ListItem& item : items) text += item.text + "\n";
    out_.print(text + "\n");
}

void TtyFrontEnd::clearList() {
    header_.clear();
    items_.clear();
    selected_ = -1;
}

void TtyFrontEnd::selectItem(int index) {
    // Three items and a header make count 4, so 0 to 3 are valid. Without header and items count
    // is 0 and every index ends as -1.
    const int count = static_cast<int>(items_.size()) + (header_.empty() && items_.empty() ? 0 : 1);
    selected_ = index >= 0 && index < count ? index : -1;
}

// ------------------------------------------------------------------ boxes

std::string TtyFrontEnd::shown(std::string_view typed) const {
    // The check on the open box comes first, because open() is dereferenced after it.
    const bool hide = questionOpen() && questions_.open()->kind == QuestionKind::inputMasked;
    return hide ? masked(typed) : std::string(typed);
}

std::string TtyFrontEnd::promptLine() const { return "> " + shown(typed_); }

bool TtyFrontEnd::isInput(const Question& q) const {
    return q.kind == QuestionKind::inputText || q.kind == QuestionKind::inputMasked ||
           q.kind == QuestionKind::inputInteger;
}

// The handler keeps a reference to the game, so the game must live as long as answers can come.
// Until this call game_ is null, which the other methods test for.
void TtyFrontEnd::attach(client::GameClient& game) {
    game_ = &game;
    questions_.answerGameTo([&game](const Answer& a) { game.onAnswer(a); });
}

void TtyFrontEnd::queued(const Question& question) {
    // Depth zero means no player input is being handled, so the box came by itself. Its id is kept
    // until showQuestion() takes it out.
    if (acting_ == 0) unbidden_.insert(question.id);
}

void TtyFrontEnd::showQuestion(const Question& q) {
    // erase() returns 1 for an unbidden box, which sets the time before which terminal keys are
    // refused. 0 means keys count at once.
    keysFrom_ = unbidden_.erase(q.id) > 0 ? now_() + kUnbiddenBoxPauseMs : 0;
    const std::string caption = q.title.empty() ? std::string(kGameTitle) : q.title;
    std::string text = "【" + caption + "】" + withoutTrailingBreaks(q.text) + "\n";
    if (isInput(q)) {
        // Must be set before promptLine(), which builds the prompt from typed_.
        typed_ = q.initial;
        // The box's text goes out before the prompt starts; the other way round print() would draw
        // the prompt twice.
        out_.print(text);
        out_.startPrompt(promptLine());
        return;
    }
    switch (q.kind) {
        case QuestionKind::messageOk: text += "[确定]\n"; break;
        case QuestionKind::messageOkCancel: text += "[确定] [取消]\n"; break;
        // Input boxes have returned above, so this serves the box with yes, no and cancel.
        default: text += "[是] [否] [取消]\n"; break;
    }
    out_.print(text);
}

// Needs an open box. text is a copy, so a following showQuestion() can overwrite typed_ without
// harming this answer.
void TtyFrontEnd::finishQuestion(Button button, std::string text) {
    const Question& q = *questions_.open();
    if (isInput(q)) {
        // print() repeats the prompt for as long as one is set, so the prompt ends before the
        // closing text.
        out_.endPrompt();
        out_.print(button == Button::cancel ? "[取消]\n\n" : "\n");
    } else {
        // Indexed by the number of the Button, so the order must match that enum.
        static constexpr std::string_view names[] = {"确定", "取消", "是", "否"};
        // Prints the button the queue takes the answer for, which depends on the kind of box, and
        // not simply the one passed in.
        const Button answered = client::QuestionQueue::answeredButton(q.kind, button);
        out_.print("[" + std::string(names[static_cast<int>(answered)]) + "]\n\n");
    }
    // Last, because q belongs to the open question, and so that the closing line stands before any
    // output the answer sets off.
    questions_.answer(button, std::move(text));
}

// Returns false when no box is open or the box lacks the button; the script turns that into a
// complaint.
bool TtyFrontEnd::answer(Button button) {
    if (!questionOpen()) return false;
    // Marked before the answer goes out, so that a box queued while it is handled does not count
    // as unbidden.
    Acting acting(acting_);
    const Question& q = *questions_.open();
    if (isInput(q)) {
        // An input box has no yes or no.
        if (button != Button::ok && button != Button::cancel) return false;
        finishQuestion(button, typed_);
        return true;
    }
    // Ok fits the boxes with one or two buttons, cancel fits each kind, and yes and no fit the
    // three-button box alone.
    const bool has = button == Button::ok ? q.kind != QuestionKind::messageYesNoCancel
                   : button == Button::cancel ? true
                                              : q.kind == QuestionKind::messageYesNoCancel;
    if (!has) return false;
    finishQuestion(button, {});
    return true;
}

bool TtyFrontEnd::typeAnswer(const std::string& text) {
    if (!questionOpen() || !isInput(*questions_.open())) return false;
    Acting acting(acting_);
    if (!typed_.empty()) out_.startPrompt("> ");  // the typed text replaces what the box held
    typed_ = text;
    // Shown through shown(), so a masked box prints stars while the real text goes into the
    // answer.
    out_.echo(shown(text));
    finishQuestion(Button::ok, text);
    return true;
}

bool TtyFrontEnd::questionKey(const TermKey& t) {
    // q must not be used after answer(), which closes the question; each such call is therefore a
    // return.
    const Question& q = *questions_.open();
    const Key& k = t.key;
    if (isInput(q)) {
        if (isKey(k, KeyCode::enter)) return answer(Button::ok);
        if (isKey(k, KeyCode::escape)) return answer(Button::cancel);
        if (t.backspace) {
            // Takes off a whole UTF-8 character, since removing one byte of it would leave a
            // broken text.
            if (!typed_.empty()) typed_.erase(typed_.size() - lastCharacter(typed_));
            out_.setPrompt(promptLine());
            return true;
        }
        if (k.ctrl && k.code == KeyCode::letter && k.letter == 'U') {  // empties the line
            typed_.clear();
            out_.startPrompt(promptLine());
            return true;
        }
        // Keys from pressKey() carry no text, so a letter pressed by a script types nothing here;
        // "type" does that.
        if (!t.text.empty() && !k.ctrl && !k.alt) {
            // Digits are taken anywhere, '-' only as the first character: typing "1-2" leaves
            // "12". A refused key is swallowed.
            if (q.kind == QuestionKind::inputInteger && !(t.text[0] >= '0' && t.text[0] <= '9') &&
                !(t.text == "-" && typed_.empty())) {
                return true;
            }
            typed_ += t.text;
            // The earlier text is on screen already, so just the new character is written.
            out_.echo(shown(t.text));
        }
        return true;
    }
    if (isKey(k, KeyCode::enter)) {
        // Enter gives the agreeing button, which is yes where the box has no ok.
        return answer(q.kind == QuestionKind::messageYesNoCancel ? Button::yes : Button::ok);
    }
    if (isKey(k, KeyCode::escape)) return answer(Button::cancel);
    if (k.code == KeyCode::letter && !k.ctrl && q.kind == QuestionKind::messageYesNoCancel) {
        if (k.letter == 'Y') return answer(Button::yes);
        if (k.letter == 'N') return answer(Button::no);
    }
    return true;  // the box is modal: other keys do nothing
}

// ------------------------------------------------------------------ menus

std::string TtyFrontEnd::captionOf(std::size_t row) const {
    // The game's caption comes first, as it may differ from the table's; without a game or a
    // command the table's is used.
    const client::MenuEntry& e = client::menuTable()[row];
    if (e.command && game_) return game_->menuState(*e.command).caption;
    return std::string(e.caption);
}

// Collects the direct children of an entry: the deeper rows that follow it, until one is as
// shallow as the entry. Below an entry of depth 0, the depths 1, 2, 2, 1, 0 give the first and the
// fourth row.
std::vector<std::size_t> TtyFrontEnd::menuItems(std::size_t entry) const {
    const auto table = client::menuTable();
    std::vector<std::size_t> rows;
    const int depth = entry < table.size() ? table[entry].depth : -1;
    for (std::size_t r = entry + 1; r < table.size() && table[r].depth > depth; ++r) {
        if (table[r].depth != depth + 1) continue;
        // Hidden items are left out here, so they take no number in the printed menu.
        if (table[r].command && game_ && !game_->menuState(*table[r].command).visible) continue;
        rows.push_back(r);
    }
    return rows;
}

std::string TtyFrontEnd::itemLine(std::size_t row, int number) const {
    const client::MenuEntry& e = client::menuTable()[row];
    std::string line = std::to_string(number) + ". " + spoken(captionOf(row));
    // A row without a command opens a submenu and has neither shortcut nor state.
    if (!e.command) return line + " …";
    if (const auto key = client::shortcutOf(*e.command)) line += "  " + keyName(*key);
    if (game_) {
        const client::MenuItemState s = game_->menuState(*e.command);
        // Ticked and unavailable are independent, so a line can carry both marks.
        if (s.ticked) line += "（已选中）";
        if (!s.enabled) line += "（不可用）";
    }
    return line;
}

void TtyFrontEnd::openMenu(std::size_t entry, bool sub) {
    // A top menu replaces whatever was open, while a submenu is stacked on its parent so that Esc
    // can lead back.
    if (!sub) menus_.clear();
    // -1 means no line is chosen yet, so Enter does nothing until an arrow key has moved.
    menus_.push_back(OpenMenu{entry, -1});
    std::string text = "【" + spoken(captionOf(entry)) + "】\n";
    const auto rows = menuItems(entry);
    for (std::size_t i = 0; i < rows.size(); ++i) text += itemLine(rows[i], static_cast<int>(i) + 1) + "\n";
    out_.print(text + "\n");
}

bool TtyFrontEnd::openMenuByLetter(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    const auto table = client::menuTable();
    for (std::size_t r = 0; r < table.size(); ++r) {
        // Compares the table's own caption, so the letter holds whatever caption the game gives at
        // the moment.
        if (table[r].depth == 0 && accessLetter(table[r].caption) == letter) {
            openMenu(r, false);
            return true;
        }
    }
    return false;
}

void TtyFrontEnd::chooseRow(std::size_t row) {
    const client::MenuEntry& e = client::menuTable()[row];
    if (!e.command) {
        openMenu(row, true);
        return;
    }
    // The menus close before the command runs, so that they do not take the keys meant for what it
    // brings up. e points into the table and stays valid.
    menus_.clear();
    runCommand(*e.command);
}

bool TtyFrontEnd::menuKey(const TermKey& t) {
    const Key& k = t.key;
    // m points into menus_, so it must not be used after openMenu(), chooseRow() or a pop.
    OpenMenu& m = menus_.back();
    const auto rows = menuItems(m.entry);
    const int count = static_cast<int>(rows.size());
    if (k.alt && k.code == KeyCode::letter) {
        // Alt with a letter that no menu has closes the open menus.
        if (!openMenuByLetter(k.letter)) menus_.clear();
        return true;
    }
    if (isKey(k, KeyCode::escape)) {
        menus_.pop_back();
        if (menus_.empty()) {
            out_.print("（菜单已关闭）\n\n");
        } else {
            const std::size_t parent = menus_.back().entry;
            // The parent is taken off and opened again so that its items are printed anew. With A,
            // B, C open, Esc leaves A and reopens B as a submenu; with A, B open, A reopens as a
            // top menu.
            menus_.pop_back();
            openMenu(parent, !menus_.empty());
        }
        return true;
    }
    if (isKey(k, KeyCode::up) || isKey(k, KeyCode::down) || isKey(k, KeyCode::home) || isKey(k, KeyCode::end)) {
        if (count == 0) return true;
        // Up and down wrap round. From -1, up goes to the last line and down to the first.
        if (k.code == KeyCode::up) m.selected = m.selected <= 0 ? count - 1 : m.selected - 1;
        if (k.code == KeyCode::down) m.selected = m.selected + 1 >= count ? 0 : m.selected + 1;
        if (k.code == KeyCode::home) m.selected = 0;
        if (k.code == KeyCode::end) m.selected = count - 1;
        out_.line(itemLine(rows[static_cast<std::size_t>(m.selected)], m.selected + 1));
        return true;
    }
    // Left and right change between top menus, so they do nothing inside a submenu.
    if ((isKey(k, KeyCode::left) || isKey(k, KeyCode::right)) && menus_.size() == 1) {
        const auto table = client::menuTable();
        std::vector<std::size_t> tops;
        for (std::size_t r = 0; r < table.size(); ++r) {
            if (table[r].depth == 0) tops.push_back(r);
        }
        const auto at = std::find(tops.begin(), tops.end(), m.entry) - tops.begin();
        const auto n = static_cast<std::ptrdiff_t>(tops.size());
        // Left adds n - 1 instead of taking 1 away, so the remainder cannot be negative: with n 5
        // and at 0, left gives 4 and right gives 1.
        const auto next = (at + (k.code == KeyCode::right ? 1 : n - 1)) % n;
        openMenu(tops[static_cast<std::size_t>(next)], false);
        return true;
    }
    if (isKey(k, KeyCode::enter)) {
        if (m.selected >= 0 && m.selected < count) chooseRow(rows[static_cast<std::size_t>(m.selected)]);
        return true;
    }
    // Digits reach the first nine items; those after them need the arrows or their letter. A digit
    // beyond the count is swallowed.
    if (const int d = digitOf(k); d >= 1 && !k.ctrl) {
        if (d <= count) chooseRow(rows[static_cast<std::size_t>(d - 1)]);
        return true;
    }
    if (k.code == KeyCode::letter && !k.ctrl) {
        for (std::size_t row : rows) {
            // Where two items share a letter, the first visible one is taken.
            if (accessLetter(client::menuTable()[row].caption) == k.letter) {
                chooseRow(row);
                break;
            }
        }
    }
    return true;  // the open menu takes every key
}

void TtyFrontEnd::runCommand(Command command) {
    if (!game_) return;
    // The state is asked for at the moment of running, because a shortcut or a script comes here
    // without the menu having been shown.
    const client::MenuItemState s = game_->menuState(command);
    if (!s.visible || !s.enabled) {
        out_.print(spoken(s.caption) + "（不可用）\n\n");
        return;
    }
    // True means the game has dealt with the command. What it declines is left for the program,
    // such as leaving.
    if (game_->onCommand(command)) return;
    if (command == Command::exitGame) {
        if (quit_) quit_();
    } else if (command == Command::hostServer) {
        out_.print("终端版不能建立服务器，请在服务器上运行 sanguo-server。\n\n");
    }
}

bool TtyFrontEnd::chooseMenu(std::string_view text) {
    // The item whose caption is the text, else one that begins with it, else
    // the first that contains it.
    const auto table = client::menuTable();
    std::optional<std::size_t> best;
    // 3 is worse than any rank, so the first match is taken. The strict comparison below then
    // keeps the earlier row among equals.
    int bestRank = 3;
    for (std::size_t r = 0; r < table.size(); ++r) {
        if (!table[r].command) continue;
        // Compared without the '&' marks, so a script writes the caption as it is printed.
        const std::string caption = spoken(captionOf(r));
        const std::size_t at = caption.find(text);
        if (at == std::string::npos) continue;
        // Equal length after a successful find means equal text. For "Save", the caption "Save"
        // ranks 0, "Save as" 1 and "Quick Save" 2.
        const int rank = caption.size() == text.size() ? 0 : at == 0 ? 1 : 2;
        if (rank < bestRank) {
            best = r;
            bestRank = rank;
        }
    }
    // Without a match the open menus stay as they are.
    if (!best) return false;
    Acting acting(acting_);
    menus_.clear();
    // The item may be hidden or disabled; runCommand() then prints so, and the result is still
    // true because a caption was found.
    runCommand(*table[*best].command);
    return true;
}

// ------------------------------------------------------------------ keys

void TtyFrontEnd::onTerminalKey(const TermKey& t) {
    // Within the pause the key is dropped, not kept for later, so a key meant for something else
    // does not answer a box that has just appeared. Scripts use pressKey() and skip this pause.
    if (questionOpen() && keysFrom_ > 0 && now_() < keysFrom_) {
        if (refuse_) refuse_();
        return;
    }
    handleKey(t);
}

void TtyFrontEnd::pressKey(const Key& key) {
    TermKey t;
    t.key = key;
    handleKey(t);
}

void TtyFrontEnd::handleKey(const TermKey& t) {
    Acting acting(acting_);
    // The order matters: a box over an open menu takes the keys first, and the menu has them again
    // once the box is closed.
    if (questionOpen()) {
        questionKey(t);
        return;
    }
    if (!menus_.empty()) {
        menuKey(t);
        return;
    }
    controlKey(t.key, t.text);
}

void TtyFrontEnd::controlKey(const Key& key, std::string_view typed) {
    // The terminal's own keys go before the shortcuts, and those before the game, so a key found
    // in two places acts for the first. The typed character lets the lookup match by text as well.
    if (const KeyRow* own = client::findKey(KeyOwner::terminal, focus_, key, typed)) return terminalKey(*own, key);
    if (auto command = client::commandForShortcut(key)) {
        runCommand(*command);
        return;
    }
    // A disabled control takes no keys, but the terminal's keys and the shortcuts above still
    // work.
    if (focus_ == Control::list ? !listEnabled_ : !textEnabled_) return;
    if (game_) game_->onKey(focus_, key);
}

void TtyFrontEnd::terminalKey(const KeyRow& row, const Key& key) {
    switch (row.action) {
        case KeyAction::showKeys: return printHelp();
        case KeyAction::openMenu: openMenuByLetter(key.letter); return;
        case KeyAction::standIn: {
            // By default the same key is meant with Ctrl in place of Alt; a row that names
            // standsFor sets another key altogether.
            Key meant = key;
            meant.alt = false;
            meant.ctrl = true;
            if (row.standsFor != KeyCode::other) meant = Key{row.standsFor, true, false, false, 0};
            return controlKey(meant);
        }
        case KeyAction::switchControl: return switchFocus();
        case KeyAction::textBoxKey:
            // Goes to the text box even when the list has the focus.
            if (textEnabled_ && game_) game_->onKey(Control::text, key);
            return;
        case KeyAction::walkList: {
            if (!listEnabled_) return;
            // Positions run from 0, the header, to the number of items, so last is a valid
            // position and not one past the end.
            const int last = static_cast<int>(items_.size());
            int to = selected_;
            switch (key.code) {
                case KeyCode::up: to = selected_ <= 0 ? 0 : selected_ - 1; break;
                case KeyCode::down: to = selected_ < 0 ? 0 : std::min(last, selected_ + 1); break;
                case KeyCode::home: to = 0; break;
                case KeyCode::end: to = last; break;
                case KeyCode::pageUp: to = std::max(0, selected_ - 10); break;
                // max() counts "no selection" as 0. With 3 items, page down gives min(3, 10) = 3,
                // the last item.
                case KeyCode::pageDown: to = std::min(last, std::max(0, selected_) + 10); break;
                default: break;
            }
            return moveSelection(to);
        }
        case KeyAction::reviewText: {
            if (!textEnabled_) return;
            const int last = static_cast<int>(textLines_.size()) - 1;
            int to = textLine_;
            switch (key.code) {
                // Going past an end is put right by the clamp below, so up on the first line reads
                // that line again.
                case KeyCode::up: to = textLine_ - 1; break;
                case KeyCode::down: to = textLine_ + 1; break;
                case KeyCode::home: to = 0; break;
                case KeyCode::end: to = last; break;
                default: break;
            }
            // With no lines last is -1. The max() keeps the upper bound at 0, since std::clamp
            // needs bounds in order, and readTextLine() then returns without reading.
            return readTextLine(std::clamp(to, 0, std::max(0, last)));
        }
        default: return;
    }
}

// index must lie between 0 and the number of items, as walkList makes sure. Position 0 is the
// header and n is items_[n - 1].
void TtyFrontEnd::moveSelection(int index) {
    if (header_.empty() && items_.empty()) return;
    selected_ = index;
    out_.line(index == 0 ? header_ : items_[static_cast<std::size_t>(index - 1)].text);
}

void TtyFrontEnd::readTextLine(int index) {
    if (textLines_.empty()) return;
    textLine_ = index;
    out_.line(textLines_[static_cast<std::size_t>(index)]);
}

void TtyFrontEnd::switchFocus() {
    if (focus_ == Control::text) {
        // The focus moves only to an enabled control; otherwise a message is printed and it stays.
        if (!listEnabled_) {
            out_.print("（选择列表框不可用）\n");
            return;
        }
        focus_ = Control::list;
        // Stays empty without a selection; otherwise it repeats the selected line, so the player
        // hears where the arrows will start.
        std::string now;
        if (selected_ == 0) now = "：" + header_;
        if (selected_ > 0) now = "：" + items_[static_cast<std::size_t>(selected_ - 1)].text;
        out_.print("→ 选择列表框" + now + "\n");
    } else {
        if (!textEnabled_) {
            out_.print("（显示编辑框不可用）\n");
            return;
        }
        focus_ = Control::text;
        out_.print("→ 显示编辑框\n");
    }
}

// ------------------------------------------------------------------ help

void TtyFrontEnd::printHelp() {
    std::string h = "【按键】\n";
    // Box, menu and control are tested in the order handleKey() uses, so the help fits the keys
    // that work now.
    if (questionOpen()) {
        h += "对话框：回车 确定（是），Esc 取消，Y 是，N 否。输入框：输入文字后回车，退格删除，Ctrl+U 清空，Esc 取消。\n\n";
        out_.print(h);
        return;
    }
    if (!menus_.empty()) {
        h += "菜单：数字或字母选择，上下箭头移动，回车选择，左右箭头换菜单，Esc 关闭。\n\n";
        out_.print(h);
        return;
    }
    h += std::string("现在在") + (focus_ == Control::text ? "显示编辑框" : "选择列表框") + "。\n";
    // The keys of the session and of the terminal, a line of the key table's help at a time;
    // the keys of the view before the help's own key.
    std::map<int, std::string> lines;
    // Stays 0 when no row shows the help; rows with helpLine 0 are skipped, so no line can then
    // match it.
    int helpsOwnLine = 0;
    for (const KeyRow& row : client::keyTable()) {
        if (row.helpLine == 0 || (row.owner != KeyOwner::game && row.owner != KeyOwner::terminal)) continue;
        // Rows with the same helpLine are joined into one line with "，", and the map puts the
        // lines in order of their number.
        std::string& line = lines[row.helpLine];
        if (!line.empty()) line += "，";
        // A help text that opens with "（" follows the key directly; others get a blank between.
        line += client::keysOf(row) + (row.help.starts_with("（") ? "" : " ") + std::string(row.help);
        if (row.action == KeyAction::showKeys) helpsOwnLine = row.helpLine;
    }
    for (const auto& [number, line] : lines) {
        if (number == helpsOwnLine && game_ && !client::viewKeysHelp(game_->listView()).empty())
            h += std::string(client::viewKeysHelp(game_->listView())) + "\n";
        h += line + "。\n";
    }
    h += "\n";

    out_.print(h);
}

}  // namespace sanguo::tty
