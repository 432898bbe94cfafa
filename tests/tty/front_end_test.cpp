// What the terminal front end prints for each thing the session shows, and
// how its boxes take their turns, without a session behind it; then the order
// of what a session shows, and which boxes hold their first keys.

#include "programs/tty/tty_front_end.h"

#include <gtest/gtest.h>

#include "programs/tty/terminal_keys.h"
#include "../fakes/player_ports.h"
#include "protocol/gbk.h"

namespace sanguo::tty {
namespace {


struct Screen {
    std::string printed;
    Output out{[this](std::string_view s) { printed += s; }};
    TtyFrontEnd frontEnd{out};
    std::int64_t now = 0;  // the front end's clock, in milliseconds
    Screen() {
        frontEnd.setClock([this] { return now; });
    }

    std::string take() { return std::exchange(printed, {}); }
    // Keys typed after `after` milliseconds (by default once a box that opened by itself takes keys).
    void keys(std::string_view bytes, int after = kUnbiddenBoxPauseMs) {
        now += after;
        KeyDecoder d;
        for (const TermKey& k : d.feed(bytes)) frontEnd.onTerminalKey(k);
        for (const TermKey& k : d.flush()) frontEnd.onTerminalKey(k);
    }
};

TEST(TtyFrontEnd, TextsListsAndSelectionMovesArePrintedAsPlainLines) {
    Screen s;
    s.frontEnd.setText("连接服务器成功！\r\n按TAB键可回到武将列表。\r\n", Caret::start);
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
    s.frontEnd.questions().ask(Question{1, Topic::challenge, QuestionKind::messageOkCancel,
                                        "有一位名叫刘备的玩家向你发起挑战，是否接受？", "挑战", {}});
    s.frontEnd.questions().ask(Question{2, Topic::serverAddress, QuestionKind::inputText,
                                        "请输入服务器IP地址", "输入地址", "127.0.0.1"});
    s.frontEnd.questions().ask(Question{3, Topic::continuePassword, QuestionKind::inputMasked,
                                        "输入密码：", "密码", "abcd"});
    s.frontEnd.questions().ask(Question{4, Topic::information, QuestionKind::messageOk,
                                        "没有找到对方！", "", {}});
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

// A box that opens by itself (here: asked while no key is handled) refuses the keys of
// the terminal for half a second; the script's lines answer it at once.
TEST(TtyFrontEnd, ABoxThatOpensByItselfRefusesTheTerminalsKeysForHalfASecond) {
    Screen s;
    int refused = 0;
    s.frontEnd.setRefusal([&refused] { ++refused; });
    s.frontEnd.setList("当前战场上共有2位玩家", {{"刘备", 1}, {"曹操", 2}});
    s.frontEnd.focusList();
    s.frontEnd.questions().ask(Question{1, Topic::challenge, QuestionKind::messageOkCancel,
                                        "有一位名叫张飞的玩家向你发起挑战，是否接受？", "挑战", {}});
    s.take();
    s.keys("\r", 0);
    s.keys("\x1b", kUnbiddenBoxPauseMs - 1);
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(s.take(), "");
    EXPECT_TRUE(s.frontEnd.questionOpen());
    s.keys("\r", 1);
    EXPECT_EQ(s.take(), "[确定]\n\n");
    EXPECT_FALSE(s.frontEnd.questionOpen());

    // A box waiting behind another holds its keys from the moment it is shown.
    s.frontEnd.questions().ask(Question{2, Topic::information, QuestionKind::messageOk,
                                        "对方已经离开了战场。", "", {}});
    s.frontEnd.questions().ask(Question{3, Topic::challenge, QuestionKind::messageOkCancel,
                                        "有一位名叫关羽的玩家向你发起挑战，是否接受？", "挑战", {}});
    s.keys("\r");
    s.keys("\r", 100);
    EXPECT_EQ(refused, 3);
    EXPECT_TRUE(s.frontEnd.questionOpen());

    // Script lines are deliberate: they answer at once.
    EXPECT_TRUE(s.frontEnd.answer(Button::cancel));
    s.frontEnd.questions().ask(Question{4, Topic::challenge, QuestionKind::messageOkCancel,
                                        "有一位名叫马超的玩家向你发起挑战，是否接受？", "挑战", {}});
    s.frontEnd.pressKey(client::Key{client::KeyCode::enter});
    EXPECT_FALSE(s.frontEnd.questionOpen());
    EXPECT_EQ(refused, 3);
}

// The front end over a real session, its other ports recorded.
struct Session : Screen {
    client::testing::RecordingLink link;
    client::testing::RecordingClock clock;
    client::testing::MemorySettings settings;
    client::testing::RecordingSystem system;
    client::testing::RecordingSound sound;
    client::testing::FakeMusic music;
    client::testing::LowestRandom random;
    client::GameClient game{
        client::ClientPorts{frontEnd, frontEnd.questions(), link, clock, settings, system, sound, music, random}};
    Session() {
        frontEnd.attach(game);
        game.onStart();
    }
    void receive(const std::string& utf8) { game.onMessage(toGbkLossy(utf8)); }
};

// A box the player's own key brings takes the next key at once; the first login
// prints its text before the generals list it introduces.
TEST(TtyFrontEnd, BoxesOfThePlayersOwnKeysAnswerAtOnceAndTheFirstLoginsTextComesBeforeItsList) {
    Session s;
    int refused = 0;
    s.frontEnd.setRefusal([&refused] { ++refused; });
    s.keys("\x0e", 0);  // Ctrl+N
    s.keys("赵云\r", 0);
    s.keys("\x15" "10.0.0.1\r", 0);
    EXPECT_EQ(refused, 0);
    ASSERT_EQ(s.link.connects.size(), 1u);
    EXPECT_EQ(s.link.connects[0].first, "10.0.0.1");

    s.game.onConnected();
    s.receive("01");
    s.receive("17044");
    s.take();
    s.receive("17031");
    const std::string shown = s.take();
    const std::size_t text = shown.find("连接服务器成功！\n现在开始招揽你的三国Zorv人物吧！\n");
    const std::size_t list = shown.find("共有1名将领，黄金500两");
    ASSERT_NE(text, std::string::npos) << shown;
    ASSERT_NE(list, std::string::npos) << shown;
    EXPECT_LT(text, list) << shown;
    EXPECT_EQ(s.frontEnd.focus(), client::Control::text);
}

}  // namespace
}  // namespace sanguo::tty
