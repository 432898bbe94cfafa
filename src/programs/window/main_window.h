#pragma once
// The desktop program's one window: 显示编辑框 and 选择列表框 with the two
// controls that stay disabled, the menu bar built from the core's menu table,
// real Qt message and input boxes opened without a nested event loop, the
// tray icon, the host's battlefield and the closing questions. It maps keys,
// menu commands and answers to GameClient and BattlefieldServer and the
// ports to widgets; every rule stays in the core.

#include <QDialog>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QTextEdit>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "programs/window/text_box_accessible.h"
#include "audio/sound_levels.h"
#include "client/game_client.h"
#include "client/key_table.h"
#include "client/keys.h"
#include "client/question_queue.h"
#include "platform/client_clock.h"
#include "platform/clock_random.h"
#include "kit/host_side.h"
#include "kit/player_side.h"
#include "platform/ini_settings.h"
#include "platform/qt_system.h"
#include "platform/scaled_music.h"
#include "platform/screen_reader.h"
#include "platform/sdl_sound.h"
#include "platform/speech.h"
#include "platform/stderr_log.h"
#include "platform/tcp_link.h"
#include "ports/dialogs.h"
#include "ports/display.h"
#include "server/backup.h"
#include "server/host_window.h"

class QAction;
class QMenu;
class QLineEdit;
class QNetworkAccessManager;
class QLocalServer;
class QSystemTrayIcon;

namespace sanguo {

class MainWindow;

// 显示编辑框: read only, but the caret walks it by character, word and line.
class GameTextBox final : public QTextEdit, public ReviewedText {
public:
    explicit GameTextBox(MainWindow& window);

    TextBoxVoice& voice() override { return *voice_; }

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    MainWindow& window_;
    TextBoxVoice* voice_;
};

// 选择列表框: the arrows walk it (the key table's window rows); the other keys are the game's.
class GameListBox final : public QListWidget {
public:
    explicit GameListBox(MainWindow& window);

protected:
    bool event(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    MainWindow& window_;
};

// What the window reads from settings.ini beside config.ini.
struct WindowSettings {
    bool speakAppendedLines = true;  // [speech] appended
    bool speakEveryText = false;     // [speech] everything
    int musicVolume = 100;           // [music] volume: percent of the game's own music volume
    int hostPort = kGamePort;        // [host] port
    // [host] addressPage: a page that answers with the caller's public address between single quotes.
    std::string publicAddressPage = "https://velmora.example.org/ip.php";
    // [host] lookupPage: the IP-lookup page offered by the address box's Cancel.
    std::string ipLookupPage = "https://www.ipcn.example.org/";
    std::string backupPassword = kDefaultBackupPassword;  // [host] backupPassword
    int httpTimeLimitMs = 5000;                           // [host] httpTimeLimitMs
    int hostWebPort = 0;      // [host] webPort: the game's page and the browser players; 0: not open to browsers
    std::string hostWebRoot;  // [host] webRoot: the page's files; empty: the game's own web folder

    static WindowSettings read(const std::filesystem::path& settingsFile);
};

// Every text written into 显示编辑框, one a line ("= " a new text, "+ " an
// appended line; a line break within as a tab): tests compare it with what a
// screen reader said.
class TextLog {
public:
    explicit TextLog(const std::string& path);
    ~TextLog();
    TextLog(const TextLog&) = delete;
    TextLog& operator=(const TextLog&) = delete;
    void write(char kind, const std::string& text);

private:
    std::FILE* file_ = nullptr;
};

struct WindowOptions {
    std::filesystem::path configDir;        // config.ini, settings.ini
    std::filesystem::path dataDir;          // the hosted battlefield's serverlog.ini; empty: configDir
    std::optional<std::string> identity;    // replaces the disk identity (tests)
    std::optional<std::string> speechLog;   // every spoken text also goes to this file (tests)
    std::optional<std::string> textLog;     // every text written into 显示编辑框 also goes to this file (tests)
    std::optional<bool> screenReader;       // replaces the desktop's answer: is a screen reader running (tests)
    std::optional<bool> systemTray;         // replaces the desktop's answer: is there a system tray (tests)
    std::string wakeName;                   // while hidden, a second start wakes the window through this local
                                            // socket (bringBackHiddenCopy); empty: none
    std::optional<std::uint32_t> seed;      // the game's random numbers from this seed (tests, replays)
    std::optional<std::string> server;      // the battlefield offered instead of config.ini's (practice)
    bool welcome = true;                    // false: no welcome box (tests of the window)
};

class MainWindow final : public QMainWindow, public Display, public client::QuestionView {
public:
    explicit MainWindow(WindowOptions options);
    ~MainWindow() override;

    // The start-up sequence: icon, title music, the controls disabled, the
    // welcome box; when it is closed, "ok".
    void start();
    // Called once the window is ready for the player (after the welcome box).
    void setReadyHandler(std::function<void()> ready) { ready_ = std::move(ready); }

    // ---- Display
    void setText(const std::string& text, Caret caret) override;
    void appendLine(const std::string& line) override;
    void setList(const std::string& header, const std::vector<ListItem>& items) override;
    void clearList() override;
    void selectItem(int index) override;
    int selectedIndex() const override;
    void enableText(bool enabled) override;
    void enableList(bool enabled) override;
    void focusText() override;
    void focusList() override;

    // ---- the questions, one box at a time: the session's Dialogs port
    Dialogs& questions() { return questions_; }
    void showQuestion(const Question& question) override;

    // ---- keys of the two controls (GameTextBox, GameListBox)
    void controlKey(client::Control control, const client::Key& key);
    // True when the key is a shortcut of the menu (it is then the menu's).
    static bool isMenuShortcut(const client::Key& key);

    // ---- commands
    void runCommand(client::Command command);
    // Repeats the last text written to 显示编辑框.
    void repeatLastText();
    // Walks the last 100 texts: -1 older, +1 newer.
    void walkHistory(int step);

    // ---- state, for the tests and the bench
    client::GameClient* game() { return game_; }
    BattlefieldServer* server() { return host_ ? &host_->server() : nullptr; }
    bool hosting() const { return host_ && host_->server().state().hosting(); }
    bool ready() const { return ready_done_; }
    QDialog* openDialog() const { return dialog_; }
    QAction* action(client::Command command) const;
    QSystemTrayIcon* trayIcon() const { return tray_; }
    const SdlSound& sound() const { return *sound_; }
    const std::filesystem::path& dataDir() const {
        return options_.dataDir.empty() ? options_.configDir : options_.dataDir;
    }
    std::filesystem::path backupPath() const { return dataDir() / "serverlog.ini"; }
    const std::vector<std::string>& history() const { return history_; }
    int listeningPort() const { return host_ ? host_->port() : 0; }
    QString text() const { return text_->toPlainText(); }
    QWidget* textBox() const { return text_; }
    QWidget* listBox() const { return list_; }

    // How long a box the player did not call up takes no key.
    static constexpr int kBoxDeafMs = 500;

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildControls();
    void buildMenu();
    void refreshMenu();
    void afterEvent();
    void afterWelcome();
    void speak(const std::string& text);
    void writeText(const std::string& text, Caret caret);
    void leaveUnheard(const std::string& text);
    QWidget* focusGoesTo() const;
    void settleFocusSoon();
    void settleFocus();
    bool screenReaderRunning() const;

    // Marks what the player does (a key, a command, an answer) while it runs.
    struct PlayerActing {
        explicit PlayerActing(MainWindow& w) : window(w) { ++window.playerActing_; }
        ~PlayerActing() { --window.playerActing_; }
        PlayerActing(const PlayerActing&) = delete;
        PlayerActing& operator=(const PlayerActing&) = delete;
        MainWindow& window;
    };

    // The open box is closed with that button (and text).
    void answered(Button button, std::string text);

    // the host
    void hostCommand();
    void askPlayerLimit(std::optional<int> current);
    void lookUpAddress(int limit);
    void startHosting(int limit, std::string address);
    void showAddressBox();
    void hostKey(client::Control control, const client::Key& key);
    // F5 … F8: the window's keys for a text missed.
    void windowKey(client::KeyAction action);
    void showHostNews();
    bool trayAvailable() const;
    void hideToTray();
    void restoreFromTray();
    void listenForWake();

    void askToClose();
    void closeStep(const host::CloseStep& step);
    void quitNow();

    WindowOptions options_;
    WindowSettings settings_;
    std::function<void()> ready_;
    bool ready_done_ = false;

    // widgets
    GameTextBox* text_ = nullptr;
    GameListBox* list_ = nullptr;
    QLineEdit* inputBox_ = nullptr;     // 输入编辑框, disabled for good
    QListWidget* moveList_ = nullptr;   // 移动列表框, disabled for good
    std::map<client::Command, QAction*> actions_;
    std::vector<QMenu*> topMenus_;
    QSystemTrayIcon* tray_ = nullptr;
    QLocalServer* wake_ = nullptr;  // listens while the window hides in the tray

    // ports
    std::unique_ptr<SdlSound> sound_;
    std::unique_ptr<ScaledMusic> music_;
    SpeechDispatcher speechDispatcher_;
    std::unique_ptr<SpeechLog> speechLog_;
    std::unique_ptr<TextLog> textLog_;
    Speech* speech_ = nullptr;
    std::unique_ptr<kit::PlayerSide> player_;
    client::GameClient* game_ = nullptr;

    // questions: shown one after another, answered later
    client::QuestionQueue questions_{*this};
    QPointer<QDialog> dialog_;
    bool closingAsked_ = false;
    int playerActing_ = 0;
    bool boxDeaf_ = false;  // the open box came by itself and takes no key yet
    QElapsedTimer boxOpened_;
    bool quitting_ = false;

    // texts written to 显示编辑框
    std::vector<std::string> history_;
    int historyAt_ = -1;  // -1: not walking
    std::string lastText_;
    std::string unheard_;  // written where the focus is not, this event
    bool unheardQueued_ = false;
    QPointer<QWidget> focusTo_;  // where the game sent the focus during this event
    bool focusQueued_ = false;
    ScreenReaderStatus* screenReader_ = nullptr;
    std::vector<ListItem> listItems_;

    // the host's battlefield
    StderrLog log_;
    std::unique_ptr<kit::HostSide> host_;
    QNetworkAccessManager* web_ = nullptr;
    bool lookingUp_ = false;
};

// The game's icon (a red seal with the character 三), the desktop's picture at every size.
QIcon gameIcon();

// The local socket through which a second start wakes this user's hidden window.
std::string wakeNameOfThisUser();
// A second start: brings back the window of a copy hiding in the tray and listening
// on name; false when none answers (then this start opens a window of its own).
bool bringBackHiddenCopy(const std::string& name);

}  // namespace sanguo
