// The window as a player drives it: real boxes answered by their buttons, keys
// sent to the controls, a real battlefield on a free loopback port.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <sstream>

#include "programs/window/main_window.h"
#include "client/menu.h"
#include "platform/stderr_log.h"

namespace sanguo {
namespace {

using client::Command;

constexpr int kWaitMs = 10000;

// Runs the event loop until the condition holds; false after the time limit.
bool waitFor(const std::function<bool()>& done, int limitMs = kWaitMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("sanguo-window-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // Any free port for the host; the address page answers at once with nothing.
        std::ofstream(dir_ / "settings.ini") << "[host]\nport=0\naddressPage=http://127.0.0.1:1/\nhttpTimeLimitMs=2000\n";
    }
    void TearDown() override {
        window_.reset();
        std::filesystem::remove_all(dir_);
    }

    // systemTray: the desktop's answer replaced (a tray, by default), or asked for real.
    MainWindow& open(bool speakAppended = true, bool screenReader = false, std::optional<bool> systemTray = true) {
        if (!speakAppended) std::ofstream(dir_ / "settings.ini", std::ios::app) << "[speech]\nappended=0\n";
        WindowOptions o;
        o.screenReader = screenReader;
        o.systemTray = systemTray;
        o.wakeName = wakeName();
        o.configDir = dir_;
        o.welcome = false;
        o.speechLog = (dir_ / "speech.log").string();
        o.identity = "test-disk-" + std::to_string(::getpid());
        window_ = std::make_unique<MainWindow>(std::move(o));
        window_->start();
        return *window_;
    }

    // The open box, once it is there.
    QDialog* box() {
        waitFor([&] { return window_->openDialog() != nullptr; });
        return window_->openDialog();
    }
    std::string boxText() {
        QDialog* d = box();
        if (auto* m = qobject_cast<QMessageBox*>(d)) return m->text().toStdString();
        if (auto* i = qobject_cast<QInputDialog*>(d)) return i->labelText().toStdString();
        return {};
    }
    // Answers the open box with its button, typing the text first into an input box.
    void answer(QMessageBox::StandardButton button, const QString& typed = {}) {
        QDialog* d = box();
        ASSERT_NE(d, nullptr);
        if (auto* i = qobject_cast<QInputDialog*>(d)) {
            if (i->inputMode() == QInputDialog::IntInput) {
                i->setIntValue(typed.toInt());
            } else {
                i->setTextValue(typed);
            }
            if (button == QMessageBox::Ok) i->accept(); else i->reject();
        } else {
            auto* m = qobject_cast<QMessageBox*>(d);
            ASSERT_NE(m, nullptr);
            ASSERT_NE(m->button(button), nullptr);
            m->button(button)->click();
        }
        QCoreApplication::processEvents();
    }

    void host() {
        window_->runCommand(Command::hostServer);
        EXPECT_EQ(boxText(), "请输入最多允许的玩家连线数（2-100）：");
        answer(QMessageBox::Ok, "101");  // out of range: the box comes back
        EXPECT_EQ(boxText(), "请输入最多允许的玩家连线数（2-100）：");
        answer(QMessageBox::Ok, "10");
        ASSERT_TRUE(waitFor([&] { return window_->hosting(); }));
        EXPECT_NE(boxText().find("你的服务器IP地址是"), std::string::npos);
        answer(QMessageBox::Ok);
    }

    static std::string wakeName() { return "sanguo-window-test-" + std::to_string(::getpid()); }

    std::filesystem::path dir_;
    std::unique_ptr<MainWindow> window_;
};

TEST_F(WindowTest, ClosingAsksOnceWithoutHostingTwiceWhileHostingAndYesEmptiesTheBackup) {
    const struct {
        bool hosting;
        std::vector<QMessageBox::StandardButton> answers;
        bool closed;
        bool backupEmptied;
    } cases[] = {
        {false, {QMessageBox::Cancel}, false, false},
        {false, {QMessageBox::Ok}, true, false},
        {true, {QMessageBox::Cancel}, false, false},
        {true, {QMessageBox::Ok, QMessageBox::Cancel}, false, false},
        {true, {QMessageBox::Ok, QMessageBox::No}, true, false},
        {true, {QMessageBox::Ok, QMessageBox::Yes}, true, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE("case " + std::to_string(++n));
        MainWindow& w = open();
        if (c.hosting) host();
        const std::string kept = "[sanguo]\nplayer=1\n";
        std::ofstream(w.backupPath(), std::ios::trunc) << kept;

        w.close();
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            const std::string expected = i == 0 ? "确定要退出游戏吗？" : "您现在已建立了服务器";
            EXPECT_EQ(boxText().rfind(expected, 0), 0u) << boxText();
            answer(c.answers[i]);
        }
        waitFor([&] { return !w.isVisible() || w.openDialog(); }, 500);
        EXPECT_EQ(w.openDialog(), nullptr) << "no further question";
        EXPECT_EQ(!w.isVisible(), c.closed);
        EXPECT_EQ(fileText(w.backupPath()), c.backupEmptied ? "" : kept);
        window_.reset();
    }
}

TEST_F(WindowTest, ExitItemLeavesWithoutQuestionEvenWhileHosting) {
    MainWindow& w = open();
    host();
    w.runCommand(Command::exitGame);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.openDialog(), nullptr);
}

TEST_F(WindowTest, HostingChangesTheMenuAndOffersTheNotices) {
    MainWindow& w = open();
    EXPECT_EQ(w.action(Command::hostServer)->text().toStdString(), "建立服务器(&S)");
    host();
    EXPECT_EQ(w.action(Command::hostServer)->text().toStdString(), "查看/修改服务器参数(&S)");
    for (Command c : {Command::recommendedServers, Command::newGame, Command::continueGame, Command::playerList,
                      Command::generalsList, Command::record}) {
        EXPECT_FALSE(w.action(c)->isEnabled()) << static_cast<int>(c);
    }
    for (Command c : {Command::hostServer, Command::news, Command::exitGame, Command::about}) {
        EXPECT_TRUE(w.action(c)->isEnabled()) << static_cast<int>(c);
    }
    EXPECT_NE(w.text().toStdString().find("服务器建立成功"), std::string::npos);
    EXPECT_TRUE(w.textBox()->hasFocus() || !QApplication::focusWidget());

    // F4 shows the host's news with the counts.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(w.textBox(), Qt::Key_F4);
    EXPECT_NE(w.text().toStdString().find("名玩家在线"), std::string::npos);

    // Enter on a notice broadcasts it; a second one at once only plays "busy".
    const auto& news = w.server()->state().serverInfo.newsLog;
    w.focusList();
    w.selectItem(2);
    QTest::keyClick(w.listBox(), Qt::Key_Return);
    EXPECT_EQ(news.back(), "Zorv昭告：Zorv突变，服务器即将重启，请大家做好思想准备！");
    const std::size_t lines = news.size();
    w.selectItem(3);
    QTest::keyClick(w.listBox(), Qt::Key_Return);
    EXPECT_EQ(news.size(), lines);

    // Esc on the text box hides the window to the tray; only a left click brings it back.
    w.focusText();
    QTest::keyClick(w.textBox(), Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    ASSERT_NE(w.trayIcon(), nullptr);
    EXPECT_EQ(w.trayIcon()->toolTip().toStdString(), "点此显示三国Zorv界面。");
    w.trayIcon()->activated(QSystemTrayIcon::Context);
    EXPECT_FALSE(w.isVisible());
    w.trayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.trayIcon()->isVisible());

    // The parameters: a new limit, then the address box again.
    w.runCommand(Command::hostServer);
    EXPECT_EQ(boxText(), "请修改已有服务器的最多允许的玩家连线数（2-100）：");
    answer(QMessageBox::Ok, "2");
    EXPECT_EQ(w.server()->state().serverInfo.maxPlayers, 2);
    answer(QMessageBox::Ok);
}

// With [host] webPort the host's battlefield also serves the game's page, and the window
// tells the address browser players open; a web port already taken is said instead.
TEST_F(WindowTest, AWebPortOpensTheBattlefieldToBrowsers) {
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "taken" : "free");
        QTcpServer holder;  // a free port, held only when it is to be taken
        ASSERT_TRUE(holder.listen(QHostAddress::Any));
        const int webPort = holder.serverPort();
        if (!taken) holder.close();
        const std::filesystem::path web = dir_ / "web";
        std::filesystem::create_directories(web);
        std::ofstream(web / "index.html") << "<title>三国Zorv</title>";
        std::ofstream(dir_ / "settings.ini", std::ios::app)
            << "webPort=" << webPort << "\nwebRoot=" << web.string() << "\n";
        MainWindow& w = open();
        host();
        const std::string text = w.text().toStdString();
        if (taken) {
            EXPECT_NE(text.find("注意：网页端口" + std::to_string(webPort) + "已被占用，浏览器玩家现在连不上本服务器。"),
                      std::string::npos) << text;
            EXPECT_GT(w.listeningPort(), 0);  // the TCP players still come
        } else {
            EXPECT_NE(text.find("浏览器玩家请打开 http://"), std::string::npos) << text;
            EXPECT_NE(text.find(":" + std::to_string(webPort) + "/"), std::string::npos) << text;
            QTcpSocket page;
            page.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(webPort));
            page.write("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
            QByteArray answer;
            EXPECT_TRUE(waitFor([&] {
                answer += page.readAll();
                return page.state() == QAbstractSocket::UnconnectedState;
            }));
            answer += page.readAll();
            EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n")) << answer.toStdString();
            EXPECT_TRUE(answer.endsWith("<title>三国Zorv</title>")) << answer.toStdString();
        }
        window_.reset();
        std::ofstream(dir_ / "settings.ini") << "[host]\nport=0\naddressPage=http://127.0.0.1:1/\nhttpTimeLimitMs=2000\n";
    }
}

TEST_F(WindowTest, WithoutATrayEscKeepsTheHostingWindowAndSaysWhy) {
    MainWindow& w = open(true, false, std::nullopt);
    if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "this desktop has a tray";
    host();
    w.focusText();
    QTest::keyClick(w.textBox(), Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.trayIcon(), nullptr);
    EXPECT_NE(w.text().toStdString().find("桌面上没有系统托盘，窗口不能隐藏。"), std::string::npos)
        << w.text().toStdString();
    EXPECT_FALSE(bringBackHiddenCopy(wakeName()));
}

TEST_F(WindowTest, WithATrayTheKeyboardBringsTheHiddenWindowBack) {
    MainWindow& w = open(true, true, true);
    host();
    auto escape = [&w] {
        w.focusText();
        QTest::keyClick(w.textBox(), Qt::Key_Escape);
        return !w.isVisible();
    };
    ASSERT_TRUE(escape());
    // The way back is said, since the focus leaves with the window.
    EXPECT_TRUE(waitFor([&] {
        return fileText(dir_ / "speech.log")
                   .find("窗口已隐藏到系统托盘。再次启动三国Zorv，或在托盘图标的菜单中选“显示”，即可回到窗口。") !=
               std::string::npos;
    })) << fileText(dir_ / "speech.log");

    // The tray icon's menu, which a keyboard reaches through the desktop's tray.
    ASSERT_NE(w.trayIcon(), nullptr);
    ASSERT_NE(w.trayIcon()->contextMenu(), nullptr);
    QAction* show = nullptr;
    for (QAction* a : w.trayIcon()->contextMenu()->actions()) {
        if (a->text() == "显示") show = a;
    }
    ASSERT_NE(show, nullptr);
    show->trigger();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.trayIcon()->isVisible());

    // Starting the program again shows the hidden window instead of a second one.
    ASSERT_TRUE(escape());
    auto second = std::async(std::launch::async, [] { return bringBackHiddenCopy(wakeName()); });
    ASSERT_TRUE(waitFor([&] { return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(second.get());
    EXPECT_TRUE(w.isVisible());
    // Shown, it no longer answers: a further start opens a window of its own.
    EXPECT_FALSE(bringBackHiddenCopy(wakeName()));
}

TEST_F(WindowTest, SecondCopyJoinsTheHostAndItsMenuFollowsTheLogin) {
    // The host: this program's own battlefield on a free port.
    MainWindow& hostWindow = open();
    host();
    const int port = hostWindow.listeningPort();
    ASSERT_GT(port, 0);
    std::unique_ptr<MainWindow> hosting = std::move(window_);

    // A second copy of the program on the same computer joins it.
    std::filesystem::create_directories(dir_ / "player");
    WindowOptions o;
    o.configDir = dir_ / "player";
    o.welcome = false;
    o.identity = "second-copy";
    window_ = std::make_unique<MainWindow>(std::move(o));
    MainWindow& w = *window_;
    w.start();

    // A shortcut acts like its item while the item is enabled …
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(boxText().find("昵称") != std::string::npos, true) << boxText();
    answer(QMessageBox::Ok, QString::fromUtf8("张飞"));
    answer(QMessageBox::Ok, QString("127.0.0.1:%1").arg(port));
    ASSERT_TRUE(waitFor([&] { return w.text().contains(QString::fromUtf8("连接服务器成功！")); }))
        << w.text().toStdString();
    EXPECT_TRUE(waitFor([&] { return w.game()->loggedIn() && !w.game()->myGenerals().empty(); }));

    for (Command c : {Command::recommendedServers, Command::newGame, Command::continueGame, Command::hostServer}) {
        EXPECT_FALSE(w.action(c)->isEnabled()) << static_cast<int>(c);
    }
    for (Command c : {Command::playerList, Command::generalsList, Command::record, Command::news}) {
        EXPECT_TRUE(w.action(c)->isEnabled()) << static_cast<int>(c);
    }
    // … and does nothing once it is disabled.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (int key : {Qt::Key_N, Qt::Key_C, Qt::Key_I, Qt::Key_S}) {
        QTest::keyClick(&w, static_cast<Qt::Key>(key), Qt::ControlModifier);
        QTest::keyClick(w.textBox(), static_cast<Qt::Key>(key), Qt::ControlModifier);
        QTest::keyClick(w.listBox(), static_cast<Qt::Key>(key), Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(w.openDialog(), nullptr) << key;
    }
    EXPECT_FALSE(w.hosting());
    EXPECT_EQ(hosting->server()->state().registeredCount(), 1);
    hosting.reset();
}

// The game speaks what no screen reader would: a text written where the focus
// is not and never comes, while a screen reader runs; never what it reads itself.
TEST_F(WindowTest, TheGameSpeaksOnlyTheTextsTheFocusNeverReaches) {
    const struct {
        bool setting, screenReader, focusInBox;
        const char* spoken;
    } cases[] = {
        {true, true, false, "写入的文字 吕布对着你大笑\n"},
        {true, true, true, ""},    // the screen reader reads the focused box
        {true, false, false, ""},  // nobody to help: the player's own F8 voice decides
        {false, true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.setting) + std::to_string(c.screenReader) + std::to_string(c.focusInBox));
        std::filesystem::remove(dir_ / "speech.log");
        MainWindow& w = open(c.setting, c.screenReader);
        w.enableText(true);
        w.enableList(true);
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        if (c.focusInBox) w.focusText(); else w.focusList();
        QCoreApplication::processEvents();
        w.setText("写入的文字", Caret::start);
        w.appendLine("吕布对着你大笑");
        QCoreApplication::processEvents();
        EXPECT_EQ(fileText(dir_ / "speech.log"), c.spoken);
        window_.reset();
    }
}

// A text arriving while a box is open stays in its control: the window is not
// activated and the box keeps the keys; a box the player did not call up takes
// no key in its first half second, one he called up takes them at once.
TEST_F(WindowTest, OpenBoxesKeepTheirKeys) {
    MainWindow& w = open();
    w.enableText(true);
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    Question challenge;
    challenge.id = 7001;
    challenge.topic = Topic::challenge;
    challenge.kind = QuestionKind::messageOkCancel;
    challenge.text = "有一位名叫曹操的玩家向你发起挑战，是否接受？";
    w.questions().ask(challenge);  // as a message asks it: no key of the player's behind it
    QDialog* d = box();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    w.setText("一段新文字", Caret::start);
    w.focusText();
    QCoreApplication::processEvents();
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), d) << "the window took the focus from the box";

    QElapsedTimer opened;
    opened.start();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_LT(opened.elapsed(), MainWindow::kBoxDeafMs) << "the machine is too slow for this check";
    EXPECT_EQ(w.openDialog(), d) << "an Enter meant for the list answered the box";
    QTest::qWait(MainWindow::kBoxDeafMs + 50);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return w.openDialog() == nullptr; })) << "the box answers Enter after its half second";

    // Closing the window while boxes wait: the closing question comes right after the open one.
    for (int id : {7002, 7003}) {
        challenge.id = id;
        w.questions().ask(challenge);
    }
    ASSERT_NE(box(), nullptr);
    w.close();
    answer(QMessageBox::Cancel);
    EXPECT_NE(boxText().find("退出"), std::string::npos) << boxText();
    answer(QMessageBox::Cancel);  // stays
    EXPECT_EQ(boxText(), challenge.text);
    answer(QMessageBox::Cancel);

    // The nickname box, called up by the player, takes his Enter at once.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
    auto* nickname = qobject_cast<QInputDialog*>(box());
    ASSERT_NE(nickname, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(nickname));
    nickname->setTextValue(QString::fromUtf8("张飞"));
    QTest::keyClick(nickname->findChild<QLineEdit*>(), Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return boxText().find("服务器IP地址") != std::string::npos; }, 200)) << boxText();
}

TEST_F(WindowTest, MusicVolumeSettingScalesTheGamesMusic) {
    for (int percent : {100, 40, 0}) {
        SCOPED_TRACE(percent);
        std::ofstream(dir_ / "settings.ini", std::ios::trunc) << "[music]\nvolume=" << percent << "\n";
        MainWindow& w = open();
        ASSERT_EQ(w.sound().state(), MusicState::playing) << "the title music plays";
        EXPECT_EQ(w.sound().leftVolume(), percent);
        EXPECT_EQ(w.sound().rightVolume(), percent);
        window_.reset();
    }
}

TEST_F(WindowTest, TextBoxIsReadOnlyButItsCaretReviewsByCharacterWordAndLine) {
    MainWindow& w = open();
    w.enableText(true);
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.setText("first line of text\r\nsecond line", Caret::start);
    w.focusText();
    auto* box = qobject_cast<QTextEdit*>(w.textBox());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isReadOnly());
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int line;
        int position;  // -1: wherever the line's width puts it
    } moves[] = {{Qt::Key_Right, Qt::NoModifier, 0, 1},
                 {Qt::Key_Right, Qt::ControlModifier, 0, 6},
                 {Qt::Key_Down, Qt::NoModifier, 1, -1},
                 {Qt::Key_End, Qt::NoModifier, 1, 30},
                 {Qt::Key_Home, Qt::NoModifier, 1, 19},
                 {Qt::Key_Up, Qt::NoModifier, 0, 0}};
    for (const auto& m : moves) {
        QTest::keyClick(box, m.key, m.modifiers);
        EXPECT_EQ(box->textCursor().blockNumber(), m.line) << m.key;
        if (m.position >= 0) {
            EXPECT_EQ(box->textCursor().position(), m.position) << m.key;
        }
    }
    QTest::keyClick(box, Qt::Key_A);
    EXPECT_EQ(box->toPlainText().toStdString(), "first line of text\nsecond line") << "nothing can be typed";
}

TEST_F(WindowTest, MusicItemCarriesItsTickAndItsShortcutTogglesIt) {
    MainWindow& w = open();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QAction* pause = w.action(Command::musicPause);
    EXPECT_FALSE(pause->isChecked());
    QTest::keyClick(&w, Qt::Key_F9);
    EXPECT_TRUE(pause->isChecked());
    EXPECT_EQ(w.sound().state(), MusicState::paused);
    QTest::keyClick(&w, Qt::Key_F9);
    EXPECT_FALSE(pause->isChecked());
}

TEST_F(WindowTest, LastTextRepeatsAndTheHistoryWalksBack) {
    MainWindow& w = open();
    w.enableText(true);  // as the login leaves them
    w.enableList(true);
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.setText("第一段", Caret::start);
    w.setText("第二段", Caret::start);
    w.setText("一段迷惑的文字", Caret::start);
    QTest::keyClick(w.textBox(), Qt::Key_F6);
    w.focusList();
    QTest::keyClick(w.listBox(), Qt::Key_F5);
    EXPECT_EQ(w.text().toStdString(), "一段迷惑的文字");
    EXPECT_TRUE(w.textBox()->hasFocus());
    QTest::keyClick(w.textBox(), Qt::Key_F6);
    EXPECT_EQ(w.text().toStdString(), "第2条，共3条：\n第二段");
    QTest::keyClick(w.textBox(), Qt::Key_F6);
    QTest::keyClick(w.textBox(), Qt::Key_F7);
    EXPECT_EQ(w.text().toStdString(), "第2条，共3条：\n第二段");
    EXPECT_EQ(w.history().size(), 3u);
}

// The window's icon is the desktop's picture, at every size the icon theme gets.
TEST(GameIcon, IsTheDesktopsPictureAtEverySize) {
    const QIcon icon = gameIcon();
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QImage shown = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage drawn =
            QImage(QString(SANGUO_ICONS "/%1x%1.png").arg(size)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(drawn.isNull()) << size;
        ASSERT_EQ(shown.size(), drawn.size()) << size << " px";
        EXPECT_TRUE(shown == drawn) << size << " px";
    }
}

}  // namespace
}  // namespace sanguo

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SDL_AUDIODRIVER", "dummy");
    qputenv("SANGUO_NO_SPEECH", "1");  // the game's voice never goes to this machine's speech service
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
