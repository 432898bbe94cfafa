/*
 * Shows the game in a Qt window and turns keys, menu commands and question boxes into calls on the
 * game logic, or on a server this player hosts. Keys reach controlKey from the text box and the
 * list, menu commands reach runCommand, and both then settle the focus and refresh the menu. The
 * game writes back through setText, appendLine, setList and showQuestion, and a closed box returns
 * through answered. Focus requests and unspoken text wait until the current event is done, so a
 * screen reader hears the outcome instead of the steps. start() shows the window; quitNow is the
 * way out once the closing questions are settled.
 */
#include "programs/window/main_window.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "client/key_table.h"
#include "client/menu.h"
#include "data/game_info.h"

// The icon's pictures are compiled into this library; a program linking it
// statically loads them before the first use.
static void loadWindowIcons() { Q_INIT_RESOURCE(window_icons); }

namespace sanguo {

using client::Command;
using client::Control;
using client::Key;
using client::KeyAction;
using client::KeyCode;
using client::KeyOwner;

namespace {

// The length is passed along, so a text with a zero byte inside is converted whole instead of
// being cut there.
QString q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// "\r\n" of the game's texts as the line breaks of a Qt text.
QString lines(const std::string& s) {
    QString t = q(s);
    t.replace("\r\n", "\n");
    return t;
}

// A Qt key as the game's key; KeyCode::other for the keys the game has no name for.
Key toKey(const QKeyEvent* e) {
    Key k;
    const Qt::KeyboardModifiers m = e->modifiers();
    k.ctrl = m & Qt::ControlModifier;
    k.shift = m & Qt::ShiftModifier;
    k.alt = m & Qt::AltModifier;
    const int key = e->key();
    switch (key) {
        case Qt::Key_Return:
        // The main Enter key and the one on the number pad are different keys to Qt; the game gets
        // the same code for both.
        case Qt::Key_Enter: k.code = KeyCode::enter; break;
        case Qt::Key_Space: k.code = KeyCode::space; break;
        case Qt::Key_Escape: k.code = KeyCode::escape; break;
        case Qt::Key_Tab: k.code = KeyCode::tab; break;
        case Qt::Key_Up: k.code = KeyCode::up; break;
        case Qt::Key_Down: k.code = KeyCode::down; break;
        case Qt::Key_Left: k.code = KeyCode::left; break;
        case Qt::Key_Right: k.code = KeyCode::right; break;
        case Qt::Key_PageUp: k.code = KeyCode::pageUp; break;
        case Qt::Key_PageDown: k.code = KeyCode::pageDown; break;
        case Qt::Key_Home: k.code = KeyCode::home; break;
        case Qt::Key_End: k.code = KeyCode::end; break;
        default:
            if (key >= Qt::Key_0 && key <= Qt::Key_9) {
                // Qt numbers its digit keys in a row, and KeyCode has to do the same from digit0
                // on: Key_3 - Key_0 is 3, so the result is digit0 + 3. The function keys below
                // depend on the same order from f1.
                k.code = static_cast<KeyCode>(static_cast<int>(KeyCode::digit0) + (key - Qt::Key_0));
            } else if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
                k.code = static_cast<KeyCode>(static_cast<int>(KeyCode::f1) + (key - Qt::Key_F1));
            } else if (key >= Qt::Key_A && key <= Qt::Key_Z) {
                k.code = KeyCode::letter;
                // The letter is a capital whether or not Shift is held, since Qt reports the key
                // and not the typed character: Key_C - Key_A is 2, which gives 'C'. Shift is told
                // apart by k.shift alone.
                k.letter = static_cast<char>('A' + (key - Qt::Key_A));
            }
    }
    return k;
}

// A file that is missing or can't be opened gives an empty string, not an error, so a caller sees
// it as a file with no entries.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool flag(const std::optional<std::string>& v, bool fallback) {
    if (!v) return fallback;
    // Only these four spellings in small letters mean yes. Any other value that is present, "TRUE"
    // included, means no and does not bring back the fallback.
    return *v == "1" || *v == "true" || *v == "yes" || *v == "on";
}

int number(const std::optional<std::string>& v, int fallback, int low, int high) {
    if (!v) return fallback;
    bool ok = false;
    const int n = q(*v).trimmed().toInt(&ok);
    // A value outside the range is dropped, not clamped: a volume of "150" with the range 0 to 100
    // gives the fallback, not 100. Text that is not a whole number ends the same way.
    return ok && n >= low && n <= high ? n : fallback;
}


}  // namespace

// The user id keeps the users of one machine apart: user 1000 gets "sanguo-window-1000". A hidden
// window listens under the name in its options, so both sides must be given the same one.
std::string wakeNameOfThisUser() { return "sanguo-window-" + std::to_string(::getuid()); }

// The calling side of listenForWake: true means a hidden window answered that it is coming back.
// It blocks the caller, up to a second for the connection and then up to two seconds for each wait
// for data, and needs no running event loop.
bool bringBackHiddenCopy(const std::string& name) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(name));
    if (!socket.waitForConnected(1000)) return false;
    // The answer may arrive in pieces, so it is read only once a whole line is there. A wait that
    // times out or a closed connection counts as no answer.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(2000)) return false;
    }
    return socket.readLine().trimmed() == "shown";
}

QIcon gameIcon() {
    loadWindowIcons();
    QIcon icon;
    // One arg() fills both places of %1, so 16 gives ":/icons/16x16.png". With several sizes Qt
    // can pick a fitting picture instead of scaling a single one.
    for (int size : {16, 32, 48, 64, 128, 256}) icon.addFile(QString(":/icons/%1x%1.png").arg(size), QSize(size, size));
    return icon;
}

WindowSettings WindowSettings::read(const std::filesystem::path& settingsFile) {
    const std::string text = fileText(settingsFile);
    // The defaults come from the members themselves and each is passed as its own fallback, so a
    // missing file or a missing entry leaves that setting as it was built.
    WindowSettings s;
    s.speakAppendedLines = flag(iniValue(text, "speech", "appended"), s.speakAppendedLines);
    s.speakEveryText = flag(iniValue(text, "speech", "everything"), s.speakEveryText);
    s.musicVolume = number(iniValue(text, "music", "volume"), s.musicVolume, 0, 100);
    s.hostPort = number(iniValue(text, "host", "port"), s.hostPort, 0, 65535);  // 0: any free port
    s.httpTimeLimitMs = number(iniValue(text, "host", "httpTimeLimitMs"), s.httpTimeLimitMs, 100, 60000);
    if (auto v = iniValue(text, "host", "addressPage")) s.publicAddressPage = *v;
    if (auto v = iniValue(text, "host", "lookupPage")) s.ipLookupPage = *v;
    // Unlike the two pages above, an empty entry is not taken over here; the default stays.
    if (auto v = iniValue(text, "host", "backupPassword"); v && !v->empty()) s.backupPassword = *v;
    s.hostWebPort = number(iniValue(text, "host", "webPort"), s.hostWebPort, 0, 65535);
    if (auto v = iniValue(text, "host", "webRoot")) s.hostWebRoot = *v;
    return s;
}

// Opened for appending, so earlier runs stay in the log. If the file can't be opened, file_ is
// null and write() does nothing.
TextLog::TextLog(const std::string& path) : file_(std::fopen(path.c_str(), "a")) {}

TextLog::~TextLog() {
    if (file_) std::fclose(file_);
}

// Keeps one record to a line, so that a reader can split the log at line ends: kind '=' marks a
// replaced text and '+' an added line.
void TextLog::write(char kind, const std::string& text) {
    if (!file_) return;
    std::string line = text;
    // The pairs go first so that "a\r\nb" becomes "a\tb"; replacing the single characters straight
    // away would give two tabs.
    for (std::size_t at; (at = line.find("\r\n")) != std::string::npos;) line.replace(at, 2, "\t");
    for (char& c : line)
        if (c == '\n' || c == '\r') c = '\t';
    std::fprintf(file_, "%c %s\n", kind, line.c_str());
    // Flushed after each record, so the log is up to date while the program runs and keeps its
    // last lines if it ends abruptly.
    std::fflush(file_);
}

// ------------------------------------------------------------------ controls

GameTextBox::GameTextBox(MainWindow& window) : window_(window), voice_(new TextBoxVoice(*this)) {
    setObjectName(QStringLiteral("显示编辑框"));
    setAccessibleName(QStringLiteral("显示编辑框"));
    setReadOnly(true);
    setAcceptRichText(false);
    // Read only, yet the caret moves so a player can review a text.
    setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    // Tab moves on to the next control instead of being taken as a character of the text.
    setTabChangesFocus(true);
}

bool GameTextBox::event(QEvent* e) {
    // A key of the menu (Ctrl+C, F1 …) is the menu's, not the text box's copy.
    if (e->type() == QEvent::ShortcutOverride &&
        MainWindow::isMenuShortcut(toKey(static_cast<QKeyEvent*>(e)))) {
        // Qt asks the focused control first whether it wants a key that is also a shortcut.
        // Leaving the event ignored while reporting it handled lets the shortcut fire; QTextEdit
        // would otherwise claim Ctrl+C for its own copying.
        e->ignore();
        return true;
    }
    return QTextEdit::event(e);
}

void GameTextBox::keyPressEvent(QKeyEvent* e) {
    const Key k = toKey(e);
    // The key table decides who gets the key: rows for reviewing and for switching controls stay
    // with Qt, and all else goes to the window. A key added for the text box must therefore have
    // the right action in the table.
    const client::KeyRow* own = client::findKey(KeyOwner::window, Control::text, k);
    if (own && own->action == KeyAction::reviewText) {
        // The voice is told before QTextEdit moves the caret, so it knows of the review by the
        // time the move happens.
        voice_->review();
        QTextEdit::keyPressEvent(e);
        return;
    }
    if (own && own->action == KeyAction::switchControl) {
        QTextEdit::keyPressEvent(e);
        return;
    }
    // The base class is not called, so QTextEdit does nothing with the key. The event stays
    // accepted, as key events are by default, and does not travel on to the parent widget.
    window_.controlKey(Control::text, k);
}

void GameTextBox::focusOutEvent(QFocusEvent* e) {
    voice_->focusOut();
    QTextEdit::focusOutEvent(e);
}

void GameTextBox::focusInEvent(QFocusEvent* e) {
    voice_->focusIn();
    QTextEdit::focusInEvent(e);
}

GameListBox::GameListBox(MainWindow& window) : window_(window) {
    setObjectName(QStringLiteral("选择列表框"));
    setAccessibleName(QStringLiteral("选择列表框"));
    setSelectionMode(QAbstractItemView::SingleSelection);
}

bool GameListBox::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride &&
        MainWindow::isMenuShortcut(toKey(static_cast<QKeyEvent*>(e)))) {
        // The same hand-over as in GameTextBox::event, so a menu key works whichever of the two
        // controls has the focus.
        e->ignore();
        return true;
    }
    return QListWidget::event(e);
}

void GameListBox::focusInEvent(QFocusEvent* e) {
    QListWidget::focusInEvent(e);
    // A screen reader names the list as it takes the focus, not its chosen
    // item; tell it the item has the focus, so the header or the choice is read.
    QTimer::singleShot(0, this, [this] {
        // By the time the timer fires the focus may have moved on or the list may have been
        // emptied, so both are checked again.
        if (!hasFocus() || currentRow() < 0) return;
        QAccessibleEvent focus(this, QAccessible::Focus);
        // The row number serves as the child index, which makes the event point at the item and
        // not at the list.
        focus.setChild(currentRow());
        QAccessible::updateAccessibility(&focus);
    });
}

void GameListBox::keyPressEvent(QKeyEvent* e) {
    const Key k = toKey(e);
    const client::KeyRow* own = client::findKey(KeyOwner::window, Control::list, k);
    // Only walking and switching stay with Qt. Letters and digits go to the game, so they don't
    // start the list's own search by typed text.
    if (own && (own->action == KeyAction::walkList || own->action == KeyAction::switchControl)) {
        QListWidget::keyPressEvent(e);
        return;
    }
    window_.controlKey(Control::list, k);
}

// ------------------------------------------------------------------ window

MainWindow::MainWindow(WindowOptions options)
    : options_(std::move(options)),
      settings_(WindowSettings::read(options_.configDir / "settings.ini")) {
    // The order below matters. Speech, sound and music come first, because the game's side is
    // given references to sound and music and tunes the speech; the controls must exist before the
    // game can write to them; the menu comes last, because its captions and states are asked from
    // game_.
    setWindowTitle(q(std::string(kGameTitle)));
    speech_ = &speechDispatcher_;
    if (options_.speechLog) {
        speechLog_ = std::make_unique<SpeechLog>(speechDispatcher_, *options_.speechLog);
        // speak() goes through speech_, which points at the logging wrapper if there is one and at
        // the dispatcher itself if not. The wrapper uses the dispatcher, so tuning goes through
        // either.
        speech_ = speechLog_.get();
    }
    sound_ = std::make_unique<SdlSound>();
    music_ = std::make_unique<ScaledMusic>(*sound_, settings_.musicVolume);
    // Installed on the application, not on a box, so eventFilter sees a key before the box or the
    // button or field inside it that has the focus.
    qApp->installEventFilter(this);
    web_ = new QNetworkAccessManager(this);

    installReviewedTextAccessibility();
    // A fixed answer in the options makes watching needless, and screenReader_ then stays null;
    // screenReaderRunning() relies on this.
    if (!options_.screenReader) screenReader_ = new ScreenReaderStatus(this);
    if (options_.textLog) textLog_ = std::make_unique<TextLog>(*options_.textLog);
    buildControls();
    kit::PlayerFrontEnd frontEnd{*this, questions_, *sound_, *music_};
    frontEnd.setClipboard = [](const std::string& text) { QGuiApplication::clipboard()->setText(q(text)); };
    frontEnd.openAddress = [](const std::string& address) {
        const std::string target = kit::gameFileOrAddress(address, QCoreApplication::applicationDirPath().toStdString());
        // A colon is taken as the mark of an address with a scheme, such as "https:"; a text
        // without one is opened as a file on this machine.
        QDesktopServices::openUrl(target.find(':') == std::string::npos ? QUrl::fromLocalFile(q(target)) : QUrl(q(target)));
    };
    frontEnd.afterEvent = [this] { afterEvent(); };
    // The messages of one read are one event for the focus: it settles once they are all handled.
    frontEnd.afterLinkEvent = [this] { refreshMenu(); };
    player_ = std::make_unique<kit::PlayerSide>(std::move(frontEnd),
                                                kit::PlayerSettings{options_.configDir, options_.identity, options_.seed, options_.server});
    game_ = &player_->game();
    // Answers to the game's questions take this route. Questions the window asks through askOwn
    // bring their own handler.
    questions_.answerGameTo([this](const Answer& a) { game_->onAnswer(a); });
    game_->tellLevels([this](const SoundLevels& l) {
        // voiceIndex is used without a range check, so it must be a valid index into gameVoices().
        speech_->tune({l.voice, l.rate, std::string(gameVoices()[static_cast<std::size_t>(l.voiceIndex)].name)});
    });
    buildMenu();

    // The window's own keys for a text missed: its rows of the key table that
    // are not what its two controls keep for themselves.
    for (const client::KeyRow& row : client::keyTable()) {
        if (row.owner != KeyOwner::window || row.action == KeyAction::reviewText ||
            row.action == KeyAction::walkList || row.action == KeyAction::switchControl)
            continue;
        // Only the first key of a row becomes the shortcut, even if the row lists more.
        auto* s = new QShortcut(QKeySequence(q(client::keyName(client::firstKey(row)))), this);
        s->setContext(Qt::WindowShortcut);
        // The action is copied into the handler, which runs long after this loop.
        QObject::connect(s, &QShortcut::activated, this, [this, action = row.action] {
            PlayerActing acting(*this);
            windowKey(action);
            settleFocus();
        });
    }
}

void MainWindow::windowKey(KeyAction action) {
    switch (action) {
        case KeyAction::repeatText: return repeatLastText();
        case KeyAction::olderText: return walkHistory(-1);
        case KeyAction::newerText: return walkHistory(+1);
        case KeyAction::speakEveryText: {
            settings_.speakEveryText = !settings_.speakEveryText;
            // Saved at once, under the same section and name that WindowSettings::read looks up
            // and as a value flag() understands, so the choice holds at the next start.
            player_->settings().writePlayerSetting("speech", "everything", settings_.speakEveryText ? "1" : "0");
            const std::string said =
                settings_.speakEveryText ? "游戏自己朗读每段文字：开。" : "游戏自己朗读每段文字：关。";
            setText(said, Caret::start);
            focusText();
            speechDispatcher_.say(said);
            return;
        }
        default: return;
    }
}

MainWindow::~MainWindow() {
    // The game's side is stopped while the window's controls still exist. The host goes next, by
    // hand, because it was built with the random source of player_ and with log_ and must not
    // outlive them.
    player_->stop();
    host_.reset();
}

void MainWindow::buildControls() {
    auto* centre = new QWidget(this);
    centre->setFixedSize(800, 500);
    inputBox_ = new QLineEdit(centre);
    inputBox_->setObjectName(QStringLiteral("输入编辑框"));
    inputBox_->setAccessibleName(QStringLiteral("输入编辑框"));
    inputBox_->setGeometry(50, 50, 700, 20);
    text_ = new GameTextBox(*this);
    // Giving it the parent also hands over ownership: Qt deletes both game controls with the
    // central widget, so the window keeps plain pointers.
    text_->setParent(centre);
    text_->setGeometry(50, 98, 700, 100);
    moveList_ = new QListWidget(centre);
    moveList_->setObjectName(QStringLiteral("移动列表框"));
    moveList_->setAccessibleName(QStringLiteral("移动列表框"));
    moveList_->setGeometry(50, 225, 700, 25);
    list_ = new GameListBox(*this);
    list_->setParent(centre);
    list_->setGeometry(50, 275, 700, 150);
    setCentralWidget(centre);
    setTabOrder(text_, list_);
    move(50, 50);
    QObject::connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 means no choice and has no item to read. A row set by the game while the focus is
        // elsewhere stays silent here.
        if (settings_.speakEveryText && row >= 0 && list_->hasFocus()) speak(list_->item(row)->text().toStdString());
    });
}

void MainWindow::buildMenu() {
    // The table is a flat list in which depth gives the nesting, so its order is the order of the
    // menu. A row may be at most one level deeper than the menu opened before it, and a row with a
    // command needs a depth of at least 1, or parents.back() has no menu to give.
    const auto table = client::menuTable();
    std::vector<QMenu*> parents;  // the open menu at each depth
    for (const client::MenuEntry& e : table) {
        const QString caption = q(std::string(e.caption));
        // Cutting the list to the row's depth closes the deeper menus. After a submenu at depth 1
        // it holds two menus; an item at depth 2 keeps both and lands in the submenu, while an
        // item at depth 1 cuts it to one and lands in the top menu.
        parents.resize(static_cast<std::size_t>(e.depth));
        if (!e.command) {
            QMenu* menu = e.depth == 0 ? menuBar()->addMenu(caption) : parents.back()->addMenu(caption);
            // Captions and states are asked again just before a menu opens, so the player sees the
            // state of that moment.
            QObject::connect(menu, &QMenu::aboutToShow, this, [this] { refreshMenu(); });
            if (e.depth == 0) topMenus_.push_back(menu);
            parents.push_back(menu);
            continue;
        }
        QAction* a = parents.back()->addAction(caption);
        if (const auto key = client::shortcutOf(*e.command)) a->setShortcut(QKeySequence(q(client::keyName(*key))));
        a->setShortcutContext(Qt::WindowShortcut);
        a->setCheckable(*e.command == Command::musicPause);
        const Command command = *e.command;
        QObject::connect(a, &QAction::triggered, this, [this, command] { runCommand(command); });
        // One action is kept per command. A second row with the same command would take this
        // place, and refreshMenu would no longer reach the first.
        actions_[command] = a;
    }
    refreshMenu();
}

QAction* MainWindow::action(Command command) const {
    const auto it = actions_.find(command);
    // Null for a command that has no row in the menu, so callers must check.
    return it == actions_.end() ? nullptr : it->second;
}

void MainWindow::refreshMenu() {
    // Callbacks can get here while the constructor is still at work; until game_ is set there is
    // no state to show.
    if (!game_) return;
    for (auto& [command, a] : actions_) {
        const client::MenuItemState s = game_->menuState(command);
        a->setText(q(s.caption));
        a->setEnabled(s.enabled);
        a->setVisible(s.visible);
        // setChecked does not emit triggered, the signal buildMenu listens to, so showing the tick
        // does not run the command again.
        if (a->isCheckable()) a->setChecked(s.ticked);
    }
    // A menu with nothing to offer is shown unavailable as a whole (the view menu once the game is lost).
    for (QMenu* menu : topMenus_) {
        bool any = false;
        // An item counts only if it is both enabled and visible. A submenu counts as one item
        // through its own menu action.
        for (QAction* a : menu->actions()) any = any || (a->isEnabled() && a->isVisible());
        menu->menuAction()->setEnabled(any);
    }
}

void MainWindow::afterEvent() {
    // The focus goes first, at once and without waiting for the timer; a timer still pending then
    // finds nothing left to do.
    settleFocus();
    refreshMenu();
}

bool MainWindow::screenReaderRunning() const {
    // The option overrides what is detected, in both directions.
    if (options_.screenReader) return *options_.screenReader;
    return screenReader_ && screenReader_->running();
}

bool MainWindow::isMenuShortcut(const Key& key) { return client::commandForShortcut(key).has_value(); }

void MainWindow::speak(const std::string& text) {
    std::string plain = text;
    for (std::size_t at; (at = plain.find("\r\n")) != std::string::npos;) plain.replace(at, 2, "\n");
    speech_->say(plain);
}

// ------------------------------------------------------------------ start-up

void MainWindow::start() {
    setWindowIcon(gameIcon());
    game_->onStart();  // title music, both controls disabled, the last server address
    inputBox_->setEnabled(false);
    moveList_->setEnabled(false);
    setWindowTitle(q(windowCaption(makeGameInfo())));
    // Shown before the focus settles and before the welcome box opens, since that box is modal to
    // this window.
    show();
    afterEvent();
    if (!options_.welcome) {
        // In this case the ready callback runs before start() returns; otherwise it waits for the
        // player's answer.
        afterWelcome();
        return;
    }
    Question welcome;
    welcome.topic = Topic::welcome;
    welcome.kind = QuestionKind::messageOk;
    welcome.title = std::string(kWelcomeTitle);
    welcome.text = welcomeText();
    // The answer itself is not looked at, so closing the box also carries on.
    questions_.askOwn(welcome, [this](const Answer&) { afterWelcome(); });
}

// The game loaded its six sound tables at its start; the window's part is the "ok".
void MainWindow::afterWelcome() {
    sound_->playSound("ok");
    // Set before the callback, so code running inside it already finds the window ready.
    ready_done_ = true;
    if (ready_) ready_();
}

// ------------------------------------------------------------------ Display

// What a screen reader hears of 显示编辑框 is the box's own business (see
// text_box_accessible.h); a text the focus never reaches is left to the game's voice.
void MainWindow::writeText(const std::string& text, Caret caret) {
    // The shared step of setText, repeatLastText and walkHistory. It changes the box alone and
    // leaves history, log and last text to the callers, so showing an old text again does not
    // record it as new.
    text_->setPlainText(lines(text));
    // A focus change that is asked for but not yet made counts too: a text written after
    // focusText() is treated as being under the focus.
    const bool underFocus = focusGoesTo() == text_;
    QTextCursor c = text_->textCursor();
    c.movePosition(caret == Caret::end ? QTextCursor::End : QTextCursor::Start);
    text_->setTextCursor(c);
    // Told after the caret is in place, since what is heard depends on where the caret stands.
    text_->voice().wrote();
    // The new text has replaced the box, so lines waiting to be spoken are out of date. This must
    // come before leaveUnheard, which adds the new text.
    unheard_.clear();
    if (!underFocus) leaveUnheard(text);
}

void MainWindow::leaveUnheard(const std::string& text) {
    // Several lines of one event gather into one utterance: "a" and then "b" give "a\nb".
    unheard_ += (unheard_.empty() ? "" : "\n") + text;
    // Once the event is handled: by then the focus has come to the box, or never will.
    if (!unheardQueued_) {
        // One timer serves the whole batch; later lines of the same event just join the waiting
        // text.
        unheardQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            unheardQueued_ = false;
            if (unheard_.empty()) return;
            // With speakEveryText on, the text was already spoken when it was written and would be
            // heard twice. Without a screen reader nothing is said here.
            if (screenReaderRunning() && settings_.speakAppendedLines && !settings_.speakEveryText) speak(unheard_);
            unheard_.clear();
        });
    }
}

void MainWindow::setText(const std::string& text, Caret caret) {
    writeText(text, caret);
    if (textLog_) textLog_->write('=', text);
    // Only whole texts are remembered for repeating and for the history; lines added by appendLine
    // go into neither.
    lastText_ = text;
    history_.push_back(text);
    // At most 100 texts are kept: the 101st pushes out the oldest.
    if (history_.size() > 100) history_.erase(history_.begin());
    // -1 means the player is not walking the history, so the next walk starts from this newest
    // text.
    historyAt_ = -1;
    if (settings_.speakEveryText) speak(text);
}

void MainWindow::appendLine(const std::string& line) {
    // append() starts a new paragraph by itself, so the line needs no break at its front.
    text_->append(lines(line));
    QTextCursor c = text_->textCursor();
    c.movePosition(QTextCursor::End);
    text_->setTextCursor(c);
    text_->voice().wrote();
    // Under the focus the screen reader speaks it (it ends at the caret); elsewhere nobody would.
    if (focusGoesTo() != text_) leaveUnheard(line);
    if (textLog_) textLog_->write('+', line);
    if (settings_.speakEveryText) speak(line);
}

void MainWindow::setList(const std::string& header, const std::vector<ListItem>& items) {
    list_->clear();
    // The header takes row 0, so the item at index i of listItems_ stands in row i + 1. Code that
    // turns a row into an item has to allow for this.
    list_->addItem(q(header));
    for (const ListItem& item : items) {
        auto* row = new QListWidgetItem(q(item.text), list_);
        // The value travels with the row; hostKey reads it back to know which notice to send.
        row->setData(Qt::UserRole, item.value);
    }
    listItems_ = items;
    // No row is chosen after filling. The caller picks one through selectItem if it wants one.
    list_->setCurrentRow(-1);
}

void MainWindow::clearList() {
    list_->clear();
    listItems_.clear();
}

void MainWindow::selectItem(int index) {
    // The index counts rows with the header included: three items give the valid indexes 0 to 3.
    // Anything outside clears the choice.
    if (index < 0 || index >= list_->count()) {
        list_->setCurrentRow(-1);
        return;
    }
    list_->setCurrentRow(index);
}

int MainWindow::selectedIndex() const { return list_->currentRow(); }

void MainWindow::enableText(bool enabled) { text_->setEnabled(enabled); }
void MainWindow::enableList(bool enabled) { list_->setEnabled(enabled); }

// The focus moves once the event is handled, to where the game last sent it:
// a screen reader hears where the player lands, not each control on the way
// (a list filled and then left for the text that introduces it). Neither takes
// the focus from an open box nor activates the window: a text arriving while
// the player answers a question waits in its control.
void MainWindow::focusText() {
    focusTo_ = text_;
    unheard_.clear();  // the box is read as it takes the focus
    settleFocusSoon();
}

void MainWindow::focusList() {
    focusTo_ = list_;
    settleFocusSoon();
}

QWidget* MainWindow::focusGoesTo() const {
    // A pending request wins over the present focus. The result is null when neither control has
    // the focus, for instance while a question box is open, and text is then treated as not heard.
    if (focusTo_) return focusTo_;
    return text_->hasFocus() ? static_cast<QWidget*>(text_) : list_->hasFocus() ? list_ : nullptr;
}

void MainWindow::settleFocusSoon() {
    // One timer is enough for any number of requests, because settleFocus looks at the last target
    // only.
    if (focusQueued_) return;
    focusQueued_ = true;
    QTimer::singleShot(0, this, [this] { settleFocus(); });
}

void MainWindow::settleFocus() {
    focusQueued_ = false;
    QWidget* to = focusTo_;
    // Cleared before the focus moves, so a request made by code that reacts to the move is not
    // wiped out.
    focusTo_ = nullptr;
    if (!to) return;
    to->setFocus(Qt::OtherFocusReason);
}

void MainWindow::repeatLastText() {
    // Nothing has been shown through setText yet, so there is nothing to repeat.
    if (lastText_.empty()) {
        sound_->playSound("ban");
        return;
    }
    const std::string text = lastText_;
    historyAt_ = -1;
    writeText(text, Caret::start);
    // This also drops what writeText may just have left as unheard, so the text is not spoken a
    // second time by the timer.
    focusText();
    // A screen reader hears it from the box; without one the game says it.
    if (!screenReaderRunning() || settings_.speakEveryText) speak(text);
}

void MainWindow::walkHistory(int step) {
    if (history_.empty()) {
        sound_->playSound("ban");
        return;
    }
    const int last = static_cast<int>(history_.size()) - 1;
    // With three texts and no walk begun, the start is index 2, the newest. One step back gives 1,
    // shown as number 2 of 3; one step forward gives 3, which is past the end and refused.
    int at = historyAt_ < 0 ? last : historyAt_;
    at += step;
    if (at < 0 || at > last) {
        sound_->playSound("ban");
        // historyAt_ is unchanged here, so running into either end keeps the player's place.
        return;
    }
    historyAt_ = at;
    const std::string text = "第" + std::to_string(at + 1) + "条，共" + std::to_string(last + 1) + "条：\r\n" +
                             history_[static_cast<std::size_t>(at)];
    // Shown through writeText and not setText; otherwise each look back would become a new entry
    // and end the walk.
    writeText(text, Caret::start);
    focusText();
    if (settings_.speakEveryText) speak(text);
}

// ------------------------------------------------------------------ keys and commands

void MainWindow::controlKey(Control control, const Key& key) {
    // While this object lives, a box that opens counts as called up by the player, so showQuestion
    // lets it take keys straight away.
    PlayerActing acting(*this);
    // While this player hosts, the keys of both controls belong to the host's key table and the
    // game does not see them.
    if (hosting()) {
        hostKey(control, key);
    } else if (game_) {
        game_->onKey(control, key);
    }
    afterEvent();
}

void MainWindow::runCommand(Command command) {
    PlayerActing acting(*this);
    if (!game_) return;
    // Asked from the game again, because the action's own state dates from the last refresh and
    // may be out of date.
    if (!game_->menuState(command).enabled) return;
    // The game has the first say. The window acts only on a command that onCommand reports as not
    // handled.
    if (!game_->onCommand(command)) {
        switch (command) {
            case Command::hostServer: hostCommand(); break;
            case Command::exitGame: quitNow(); break;
            case Command::news:
                if (hosting()) showHostNews();
                break;
            default: break;
        }
    }
    afterEvent();
}

// ------------------------------------------------------------------ questions

// The open question as a Qt box, opened without a nested event loop.
void MainWindow::showQuestion(const Question& question) {
    // Closing the open box on the way out can make the next question due; no new box may hold up
    // the exit.
    if (quitting_) return;
    const QString title = q(question.title.empty() ? std::string(kGameTitle) : question.title);
    const QString text = lines(question.text);
    const bool input = question.kind == QuestionKind::inputText || question.kind == QuestionKind::inputMasked ||
                       question.kind == QuestionKind::inputInteger;
    if (input) {
        auto* box = new QInputDialog(this);
        box->setWindowTitle(title);
        box->setLabelText(text);
        box->setOkButtonText(QStringLiteral("确定"));
        box->setCancelButtonText(QStringLiteral("取消"));
        if (question.kind == QuestionKind::inputInteger) {
            box->setInputMode(QInputDialog::IntInput);
            box->setIntRange(-999999999, 999999999);
            // An initial text that is not a number shows as 0.
            box->setIntValue(q(question.initial).toInt());
        } else {
            box->setInputMode(QInputDialog::TextInput);
            box->setTextValue(q(question.initial));
            if (question.kind == QuestionKind::inputMasked) box->setTextEchoMode(QLineEdit::Password);
        }
        const bool integer = question.kind == QuestionKind::inputInteger;
        // finished comes for OK, for Cancel and for a box closed in another way; everything but OK
        // is reported as cancel.
        QObject::connect(box, &QDialog::finished, this, [this, box, integer](int result) {
            if (result != QDialog::Accepted) return answered(Button::cancel, {});
            answered(Button::ok, integer ? std::to_string(box->intValue()) : box->textValue().toStdString());
        });
        dialog_ = box;
    } else {
        auto* box = new QMessageBox(this);
        box->setWindowTitle(title);
        box->setText(text);
        box->setIcon(QMessageBox::Information);
        switch (question.kind) {
            case QuestionKind::messageOkCancel:
                box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
                box->button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
                box->setEscapeButton(QMessageBox::Cancel);
                break;
            case QuestionKind::messageYesNoCancel:
                box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
                box->button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
                box->button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
                box->button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
                box->setEscapeButton(QMessageBox::Cancel);
                break;
            default:
                box->setStandardButtons(QMessageBox::Ok);
                // With a single button, Esc counts as pressing it, so a plain message is answered
                // with ok however the key is used.
                box->setEscapeButton(QMessageBox::Ok);
                break;
        }
        // A box with yes, no and cancel has no OK button, and button() then gives null.
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->setText(QStringLiteral("确定"));
        QObject::connect(box, &QDialog::finished, this, [this, box](int) {
            switch (box->standardButton(box->clickedButton())) {
                case QMessageBox::Ok: return answered(Button::ok, {});
                case QMessageBox::Yes: return answered(Button::yes, {});
                case QMessageBox::No: return answered(Button::no, {});
                default: return answered(Button::cancel, {});  // closed without a button
            }
        });
        dialog_ = box;
    }
    dialog_->setObjectName(QStringLiteral("问答框"));
    dialog_->setAccessibleName(title);  // its text is read once, from the box itself
    // Qt deletes the box after it closes, so answered() need only forget the pointer. A new box is
    // made for each question.
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->setWindowModality(Qt::WindowModal);
    // A box the player did not call up (a challenge, the opponent's request)
    // takes no key at first: a key meant for the list must not answer it.
    boxDeaf_ = playerActing_ == 0;
    boxOpened_.start();
    // open() returns at once, so the game and the network go on while the question waits, and the
    // answer comes later through finished.
    dialog_->open();  // modal to the window, no nested event loop
    if (settings_.speakEveryText) speak(question.title + "\n" + question.text);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    const QEvent::Type t = e->type();
    // Releases and shortcut requests are held back along with presses, since a button can act on a
    // release and a shortcut can reach it without a plain press.
    if ((t == QEvent::KeyPress || t == QEvent::KeyRelease || t == QEvent::ShortcutOverride) && boxDeaf_ && dialog_) {
        auto* w = qobject_cast<QWidget*>(watched);
        // Keys for widgets outside the box pass as usual.
        if (w && (w == dialog_ || dialog_->isAncestorOf(w))) {
            if (boxOpened_.elapsed() < kBoxDeafMs) return true;
            // The first key after the deaf time ends it and is itself let through. Mouse clicks
            // are not held back at any time.
            boxDeaf_ = false;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void MainWindow::changeEvent(QEvent* e) {
    // The window activated while a box is open (a click, the desktop): the box keeps the keys.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && dialog_ && dialog_->isVisible()) {
        dialog_->activateWindow();
    }
    QMainWindow::changeEvent(e);
}

void MainWindow::answered(Button button, std::string text) {
    PlayerActing acting(*this);
    // Cleared before the answer is passed on, because the handler may open the next question at
    // once. Clearing afterwards would lose the pointer to that new box.
    dialog_ = nullptr;
    questions_.answer(button, std::move(text));
    afterEvent();
}

// ------------------------------------------------------------------ the host

void MainWindow::hostCommand() {
    // The address lookup runs in the background between the player's answer and the start of the
    // host; a second command in that gap would start a second one.
    if (lookingUp_) {
        sound_->playSound("busy");
        return;
    }
    if (!hosting()) {
        // No present limit means a new host is to be started; a number means the running host gets
        // a new limit.
        askPlayerLimit(std::nullopt);
        return;
    }
    askPlayerLimit(host_->server().state().serverInfo.maxPlayers);
}

void MainWindow::askPlayerLimit(std::optional<int> current) {
    questions_.askOwn(host::playerLimitQuestion(0, current), [this, current](const Answer& a) {
        // Cancel gives no limit, just as a text that can't be read as one does, so both ask again
        // with the same starting value.
        const std::optional<int> limit = a.button == Button::ok ? host::readPlayerLimit(a.text) : std::nullopt;
        if (!limit) {
            askPlayerLimit(current);  // the box comes back until its rule is met
            return;
        }
        if (current) {
            host_->server().setMaxPlayers(*limit);
            showAddressBox();
        } else {
            lookUpAddress(*limit);
        }
    });
}

void MainWindow::lookUpAddress(int limit) {
    lookingUp_ = true;
    QNetworkRequest request{QUrl(q(settings_.publicAddressPage))};
    // Ends a request that has stalled, as an error. finished is then still emitted, so lookingUp_
    // does not stay set.
    request.setTransferTimeout(settings_.httpTimeLimitMs);
    QNetworkReply* reply = web_->get(request);
    QObject::connect(reply, &QNetworkReply::finished, this, [this, reply, limit] {
        // Deleted later and not here, because this code runs inside a signal of the reply itself.
        reply->deleteLater();
        std::string address;
        if (reply->error() == QNetworkReply::NoError) {
            const QByteArray page = reply->readAll();
            address = host::publicAddressFromPage(std::string_view(page.constData(), static_cast<size_t>(page.size())));
        }
        // Without the public address the players of this network can still come.
        if (address.empty()) address = kit::firstOwnAddress();
        lookingUp_ = false;
        startHosting(limit, address);
        afterEvent();
    });
}

void MainWindow::startHosting(int limit, std::string address) {
    kit::HostSettings hosting;
    hosting.port = settings_.hostPort;
    hosting.maxPlayers = limit;
    hosting.address = address;
    hosting.hostName = QHostInfo::localHostName().toStdString();
    hosting.dataFolder = dataDir();
    hosting.backupPassword = settings_.backupPassword;
    hosting.webPort = settings_.hostWebPort;
    hosting.webFolder = settings_.hostWebRoot;
    // The settings are moved into the host, so the texts below use address and settings_ instead.
    // Replacing host_ would also end an earlier host.
    host_ = std::make_unique<kit::HostSide>(std::move(hosting), player_->random(), log_);
    // The host starts even if a port is taken; the two results are kept for the warnings in the
    // text below.
    const bool listening = host_->listen();
    const bool webListening = host_->listenWeb();
    host_->start();
    player_->system().setClipboard(address);
    game_->startedHosting();
    // The box opens first. The text and list filled in below wait behind it and don't take its
    // focus.
    showAddressBox();
    std::string text = host::hostingStartedText(address);
    if (!listening) text += "\r\n注意：端口" + std::to_string(settings_.hostPort) + "已被占用，玩家现在连不上本服务器。";
    if (!webListening) {
        text += "\r\n注意：网页端口" + std::to_string(settings_.hostWebPort) + "已被占用，浏览器玩家现在连不上本服务器。";
    } else if (host_->webPort() > 0) {
        // The port is asked from the host, not taken from the settings; with 0 no line for browser
        // players is added.
        text += "\r\n浏览器玩家请打开 http://" + address + ":" + std::to_string(host_->webPort()) + "/";
    }
    setText(text, Caret::start);
    setList(host::noticeListHeader(), host::noticeListItems());
    enableList(true);
    // Row 0 is the header, so pressing the send key straight away sends nothing: hostKey ignores
    // rows below 1.
    selectItem(0);
    enableText(true);
    focusText();
}

// Used after a start and after a change of the limit, so the address is copied to the clipboard
// again both times.
void MainWindow::showAddressBox() {
    const std::string address = host_->server().state().serverInfo.address;
    player_->system().setClipboard(address);
    questions_.askOwn(host::addressQuestion(0, address), [this](const Answer& a) {
        // The box's cancel button serves here as the way to the lookup page; any other answer just
        // closes it.
        if (a.button == Button::cancel) player_->system().openAddress(settings_.ipLookupPage);
    });
}

void MainWindow::hostKey(Control control, const Key& key) {
    const client::KeyRow* own = client::findKey(KeyOwner::host, control, key);
    // A key without a row for the host is dropped; it does not fall through to the game.
    if (!own) return;
    if (own->action == KeyAction::hideToTray) return hideToTray();
    if (own->action == KeyAction::hostNews) return showHostNews();
    if (own->action == KeyAction::sendNotice) {
        const int row = list_->currentRow();
        // Row 0 is the header and -1 means no choice; neither is a notice.
        if (row < 1) return;
        const NoticeOutcome outcome = host_->server().broadcastNotice(list_->item(row)->data(Qt::UserRole).toInt());
        if (outcome.kind == NoticeOutcome::Busy) {
            sound_->playSound("busy");
        } else if (outcome.kind == NoticeOutcome::Refused) {
            setText(outcome.text, Caret::start);
            focusText();
            sound_->playSound("ban");
        }
    }
}

void MainWindow::showHostNews() {
    setText(host::hostNewsText(host_->server().state()), Caret::end);
    focusText();
    sound_->playSound("check");
}

bool MainWindow::trayAvailable() const {
    // The option, if set, replaces the check of the desktop in both directions.
    return options_.systemTray.value_or(QSystemTrayIcon::isSystemTrayAvailable());
}

// Without a tray a hidden window could never come back: Esc says so instead.
void MainWindow::hideToTray() {
    if (!trayAvailable()) {
        appendLine(host::noTrayText());
        sound_->playSound("ban");
        return;
    }
    // Made at the first hiding and kept; restoreFromTray only hides it, so its connections are not
    // made twice.
    if (!tray_) {
        tray_ = new QSystemTrayIcon(gameIcon(), this);
        QObject::connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
            // A double click may report both reasons. The second call does no harm, as
            // restoreFromTray checks what is already put away.
            if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick) restoreFromTray();
        });
        // The menu a desktop's keyboard navigation of the tray reaches.
        auto* menu = new QMenu(this);
        menu->addAction(q(host::trayShowItem()), this, [this] { restoreFromTray(); });
        tray_->setContextMenu(menu);
    }
    tray_->setToolTip(q(host::trayTip()));
    tray_->show();
    // Listening starts before the window goes, so another start of the program can call it back as
    // soon as it is hidden.
    listenForWake();
    hide();
    // The focus leaves the game with the window: the way back is said by the game's voice.
    if (screenReaderRunning() || settings_.speakEveryText) speak(host::hiddenToTrayText());
}

void MainWindow::listenForWake() {
    // An empty name turns waking off, and a server already there is kept.
    if (options_.wakeName.empty() || wake_) return;
    wake_ = new QLocalServer(this);
    // Only processes of the same user may connect.
    wake_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = QString::fromStdString(options_.wakeName);
    if (!wake_->listen(name)) {
        // Left behind by a copy that ended without closing it: nobody answers there.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (!probe.waitForConnected(200)) QLocalServer::removeServer(name);
        // An answer to the probe means another running copy holds the name, so it is left alone.
        // This window then does without waking and comes back through its tray icon.
        if (probe.state() == QLocalSocket::ConnectedState || !wake_->listen(name)) {
            delete wake_;
            wake_ = nullptr;
            return;
        }
    }
    QObject::connect(wake_, &QLocalServer::newConnection, this, [this] {
        // restoreFromTray sets wake_ to null, so it is checked again on each turn; the loop ends
        // there after the first caller.
        while (QLocalSocket* caller = wake_ ? wake_->nextPendingConnection() : nullptr) {
            // The very line bringBackHiddenCopy waits for, line end included. It is written before
            // restoreFromTray closes the server.
            caller->write("shown\n");
            caller->flush();
            // Connected before the disconnect below, which may finish at once; the signal would
            // otherwise be missed.
            QObject::connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
            caller->disconnectFromServer();
            restoreFromTray();
        }
    });
}

void MainWindow::restoreFromTray() {
    showNormal();
    raise();
    activateWindow();
    // The text box is made the target, so a screen reader reads the present text when the player
    // returns.
    focusText();
    if (tray_) tray_->hide();
    if (wake_) {
        wake_->close();
        // This can run inside the server's own newConnection signal, so it must not be deleted on
        // the spot.
        wake_->deleteLater();
        wake_ = nullptr;
    }
}

// ------------------------------------------------------------------ closing

void MainWindow::closeEvent(QCloseEvent* e) {
    // The second pass, started by quitNow: everything has been asked and the window may go.
    if (quitting_) {
        e->accept();
        return;
    }
    // The first request to close is refused, and the window stays until closeStep reaches a
    // closing action.
    e->ignore();
    PlayerActing acting(*this);
    // A second click on close while the question is open must not ask again.
    if (!closingAsked_) askToClose();
}

void MainWindow::askToClose() {
    closingAsked_ = true;
    closeStep(host::closeRequested(0));
}

// Each answer is turned into the next step and comes back here, so the exit is a chain of ask
// steps ending in stay or in one of the two closing actions.
void MainWindow::closeStep(const host::CloseStep& step) {
    switch (step.action) {
        case host::CloseAction::ask:
            // The player asked to leave: his question comes next, whatever else waits.
            questions_.askOwn(
                step.question,
                [this, first = step.question.topic == Topic::exitGame](const Answer& a) {
                    closeStep(first ? host::exitAnswered(a.button, hosting(), 0) : host::destroyAnswered(a.button));
                },
                true);
            return;
        // Reset, so that the next attempt to close asks again.
        case host::CloseAction::stay: closingAsked_ = false; return;
        case host::CloseAction::closeAndEmptyBackup:
            if (host_) {
                // A running host empties its own backup; otherwise it is done directly in the data
                // folder.
                host_->emptyBackup();
            } else {
                // Not hosting now: the backup of an earlier evening.
                kit::emptyBackupIn(dataDir(), settings_.backupPassword);
            }
            quitNow();
            return;
        case host::CloseAction::close: quitNow(); return;
    }
}

void MainWindow::quitNow() {
    // Set first: closing the box below reports a cancel through answered(), which must not open
    // another box, and closeEvent accepts the close only with this set.
    quitting_ = true;
    if (dialog_) dialog_->close();
    if (tray_) tray_->hide();
    // Gives messages still waiting on the link a limited chance to go out before the window
    // closes.
    player_->link().flush(500);
    close();
}

}  // namespace sanguo
