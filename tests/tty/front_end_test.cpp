// What the terminal front end prints for each thing the session shows, and
// how its boxes take their turns, without a session behind it.

#include "app/tty_front_end.h"

#include <gtest/gtest.h>

#include "app/terminal_keys.h"

namespace sanguo::tty {
namespace {

using client::Button;
using client::Question;
using client::QuestionKind;

struct Screen {
    std::string printed;
    Output out{[this](std::string_view s) { printed += s; }};
    TtyFrontEnd frontEnd{out};

    std::string take() { return std::exchange(printed, {}); }
    void keys(std::string_view bytes) {
        KeyDecoder d;
        for (const TermKey& k : d.feed(bytes)) frontEnd.onTerminalKey(k);
        for (const TermKey& k : d.flush()) frontEnd.onTerminalKey(k);
    }
};

TEST(TtyFrontEnd, TextsListsAndSelectionMovesArePrintedAsPlainLines) {
    Screen s;
    s.frontEnd.setText("连接服务器成功！\r\n按TAB键可回到武将列表。\r\n", client::Caret::start);
    EXPECT_EQ(s.take(), "连接服务器成功！\n按TAB键可回到武将列表。\n\n");
    s.frontEnd.appendLine("你对着关羽冷笑不止。");
    EXPECT_EQ(s.take(), "你对着关羽冷笑不止。\n\n");
    s.frontEnd.setList("当前战场上共有2位玩家", {{"刘备", 1}, {"曹操", 2}});
    EXPECT_EQ(s.take(), "当前战场上共有2位玩家\n刘备\n曹操\n\n");
    s.frontEnd.selectItem(0);
    s.frontEnd.focusList();
    EXPECT_EQ(s.take(), "");  // the session's own selection is not read again
    s.keys("\x1b[B\x1b[B\x1b[B\x1b[H\x1b[F\t");
    EXPECT_EQ(s.take(), "刘备\n曹操\n曹操\n当前战场上共有2位玩家\n曹操\n→ 显示编辑框\n");
    // In the text box the arrows read its lines.
    s.keys("\x1b[B\x1b[A");
    EXPECT_EQ(s.take(), "你对着关羽冷笑不止。\n按TAB键可回到武将列表。\n");
    s.frontEnd.enableList(false);
    s.keys("\t");
    EXPECT_EQ(s.take(), "（选择列表框不可用）\n");
}

TEST(TtyFrontEnd, BoxesTakeTheirTurnsAndAnswerByKeyOrByScript) {
    Screen s;
    s.frontEnd.ask(Question{1, QuestionKind::messageOkCancel, "有一位名叫刘备的玩家向你发起挑战，是否接受？", "挑战", {}});
    s.frontEnd.ask(Question{2, QuestionKind::inputText, "请输入服务器IP地址", "输入地址", "127.0.0.1"});
    s.frontEnd.ask(Question{3, QuestionKind::inputMasked, "输入密码：", "密码", "abcd"});
    s.frontEnd.ask(Question{4, QuestionKind::messageOk, "没有找到对方！", "", {}});
    EXPECT_EQ(s.take(), "【挑战】有一位名叫刘备的玩家向你发起挑战，是否接受？\n[确定] [取消]\n");
    EXPECT_FALSE(s.frontEnd.typeAnswer("x"));  // a message box takes no text
    s.keys("\x1b");
    EXPECT_EQ(s.take(), "[取消]\n\n【输入地址】请输入服务器IP地址\n> 127.0.0.1");
    s.keys("\x15" "10.0.0.x\x7f" "2\r");  // Ctrl+U empties the line; Backspace takes one character
    EXPECT_EQ(s.take(), "\n> 10.0.0.x2\n\n【密码】输入密码：\n> ****");
    // What is printed while a box is open goes on its own lines; the typed line comes back after it.
    s.keys("xy");
    s.out.line("♪ notice");
    s.keys("\x7f");
    s.out.line("♪ message");
    EXPECT_EQ(s.take(), "**\n♪ notice\n> ******\n♪ message\n> *****");
    EXPECT_TRUE(s.frontEnd.typeAnswer("secret"));
    EXPECT_EQ(s.take(), "\n> ******\n\n【三国Zorv】没有找到对方！\n[确定]\n");
    EXPECT_FALSE(s.frontEnd.answer(Button::yes));
    EXPECT_TRUE(s.frontEnd.answer(Button::ok));
    EXPECT_EQ(s.take(), "[确定]\n\n");
    EXPECT_FALSE(s.frontEnd.questionOpen());
}

}  // namespace
}  // namespace sanguo::tty
