#pragma once
// The Display port: the main window's two controls as the player's core
// sees them. The game writes its texts to 显示编辑框, offers its choices in
// 选择列表框 and moves the focus between them; the Qt window, the terminal
// front end, the bot and the tests' recording fake implement it.
//
// All texts are UTF-8 in memory.

#include <string>
#include <vector>

namespace sanguo {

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

}  // namespace sanguo
