#pragma once
// GameClient: the player's session. It takes one event at a time (a key on
// 显示编辑框 or 选择列表框, a menu command, the link's events, a tick of
// 游戏时钟, the answer to a question, a web page) and acts only through the
// ports. No threads, no waiting, no globals: two clients live side by side in
// one test process.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "audio/background_music.h"
#include "audio/sound_levels.h"
#include "battle/outcome.h"
#include "client/client_battle.h"
#include "client/client_ports.h"
#include "client/key_table.h"
#include "client/keys.h"
#include "client/list_view.h"
#include "client/menu.h"
#include "data/game_info.h"
#include "data/game_object.h"
#include "data/player_record.h"
#include "protocol/messages.h"

namespace sanguo::client {

// A name in the player list marked as under truce ("_免战"): he takes no challenge.
bool listedUnderTruce(std::string_view listedName);

// The entries of the camp menu, by their place in 选择列表框 (item 0 the header).
enum CampEntry : int { campRecruit = 1, campTreat = 2, campEnlist = 3, campBack = 4 };

class GameClient : private BattleHost {
public:
    explicit GameClient(ClientPorts ports);

    // ------------------------------------------------------------ events
    // The window exists: the player's levels of the sound, title music, the
    // last server address from config.ini, both controls disabled until the
    // login; a game that cannot be heard says why.
    void onStart();
    void onKey(Control control, const Key& key);
    // A menu command (or its shortcut). Does nothing while the item is
    // disabled. False for the commands the front end carries out itself:
    // hosting, leaving the program, and the news on a hosting program.
    bool onCommand(Command command);
    void onConnected();
    // The connect started by the core failed: nothing listens there, the host
    // cannot be reached or did not answer in time.
    void onConnectFailed();
    // One whole message from the server, GBK bytes as received.
    void onMessage(std::string_view message);
    // The server closed the connection (a close before the connection was made
    // is a failed connect).
    void onClosed();
    // A tick of 游戏时钟.
    void onTick();
    void onAnswer(const Answer& answer);
    // The page asked for with System::httpGet; ok false when it could not be read.
    void onHttpPage(int requestId, bool ok, std::string_view bytes);
    // This copy of the program hosts a battlefield (the host's window drives
    // the server): the connect items and the player's views are disabled, no
    // music, and the keys of the two controls are the host's.
    void startedHosting();

    // ------------------------------------------------------------ state
    MenuItemState menuState(Command command) const;
    const PlayerRecord& localPlayer() const { return localPlayer_; }
    // 1-based in the game's terms: position p is myGenerals()[p - 1].
    const std::vector<GameObject>& myGenerals() const { return myGenerals_; }
    int listView() const override { return listView_; }
    int newsPage() const { return newsPage_; }
    int tickCount() const override { return tickCount_; }
    bool loggedIn() const { return loggedIn_; }
    bool hosting() const { return hosting_; }
    bool gameLost() const override { return gameLost_; }
    const std::string& chosenServerAddress() const { return chosenServerAddress_; }
    const ClientBattle& battle() const { return battle_; }
    // Each operation of a round's playback told as a line (the terminal's --show-sounds),
    // or only the sounds played.
    // Each GameEvent as it happens.
    void tellEvents(std::function<void(const GameEvent&)> listener) { events_ = std::move(listener); }
    // The player's levels of the sound, as restored at the start and changed since.
    const SoundLevels& soundLevels() const { return levels_; }
    // The levels at the start and after each change: the front end tunes the
    // game's own voice to them.
    void tellLevels(std::function<void(const SoundLevels&)> listener) { levelsListener_ = std::move(listener); }
    // The player whose challenge awaits this player's answer; empty when none does.
    std::string challenger() const;
    void tellPlayback(std::function<void(const std::string&)> tell,
                      PlaybackTelling what = PlaybackTelling::everyOperation) {
        battle_.tellPlayback(std::move(tell), what);
    }

    // The sanity of the session: mode 0..3, a known list view, the request
    // pause 0..2, every own general a roster general, the list's items and
    // the camp menu's general in step. Empty when sound, else what is wrong.
    // Checked after every event in debug builds.
    std::string checkInvariants() const;

private:
    // ---- routing of the server's messages: one row per message
    using Handler = void (GameClient::*)(const ParsedMessage& m);
    struct Route {
        MessageId id;
        Handler handle;
    };
    static const std::vector<Route>& routes();
    // The relayed sub-messages inside "19"; the sender's six bytes come along.
    using RelayHandler = void (GameClient::*)(const ParsedMessage& m, std::string_view senderField);
    struct RelayRoute {
        MessageId id;
        RelayHandler handle;
    };
    static const std::vector<RelayRoute>& relayRoutes();

    void handleGreeting(const ParsedMessage& m);
    void handleError(const ParsedMessage& m);
    void handleInfo(const ParsedMessage& m);
    void handleNotice(const ParsedMessage& m);
    void handleNicknameTaken(const ParsedMessage& m);
    void handleOpponentGone(const ParsedMessage& m);
    void handleEngagementConfirmed(const ParsedMessage& m);
    void handleTargetBusy(const ParsedMessage& m);
    void handlePlayerList(const ParsedMessage& m);
    void handleChallengeForwarded(const ParsedMessage& m);
    void handleGeneralJoins(const ParsedMessage& m);
    void handleLoginAccepted(const ParsedMessage& m);
    void handleBattleStarts(const ParsedMessage& m);
    void handleContinuedGame(const ParsedMessage& m);
    void handleRelayForwarded(const ParsedMessage& m);

    void handleRecordRequest(const ParsedMessage& m, std::string_view senderField);
    void handleTaunt(const ParsedMessage& m, std::string_view senderField);
    void handlePlaySound(const ParsedMessage& m, std::string_view senderField);
    void handleRecordText(const ParsedMessage& m, std::string_view senderField);
    void handleDispatch(const ParsedMessage& m, std::string_view senderField);
    void handleSkillChoice(const ParsedMessage& m, std::string_view senderField);
    void handleEngagementResult(const ParsedMessage& m, std::string_view senderField);
    void handleRetreat(const ParsedMessage& m, std::string_view senderField);
    void handleCardRequest(const ParsedMessage& m, std::string_view senderField);

    // ---- questions: asked, answered later by id
    struct OpenQuestion {
        Topic topic;
        std::string context;  // the challenger, the first password, the address kind
    };
    int ask(Topic topic, QuestionKind kind, std::string text, std::string title = {},
            std::string initial = {}, std::string context = {});
    void refuseNonGbk(const Answer& a);
    // Forgets the open questions of that topic: their answers come too late.
    void forget(Topic topic);

    void answerNewGameNickname(const Answer& a);
    void answerServerAddress(const Answer& a, const std::string& kind);
    void answerContinueNickname(const Answer& a);
    void answerContinuePassword(const Answer& a);
    void answerRetakenNickname(const Answer& a);
    void answerChallenge(const Answer& a, const std::string& challenger);
    void answerPassword(const Answer& a);
    void answerPasswordAgain(const Answer& a, const std::string& first);
    void answerScoreReport(const Answer& a);

    // ---- connecting and logging in
    void startNewGame();
    void continueGame();
    void askServerAddress(const std::string& kind);
    void connectTo(const std::string& address);
    void askContinuePassword();
    void showRecommendedServers();
    void loginCompleted();

    // ---- lobby
    // A key of the session's, other than a menu item's shortcut, in the control it was pressed in.
    void keyAction(KeyAction action, Control control, const Key& key);
    void showGeneralsView() override;
    void requestPlayerList();
    void requestPlayerRecord(int target);
    void showGeneralsCommand();
    void showNews();
    void sendEmote(int digit);
    void listSpace(int s);
    void listEnter(int s);

    // ---- camp
    void openCampMenu(int position);
    void campAction(int s);
    std::string campHeader(const GameObject& g) const;

    // ---- challenges, truce and hiding
    void cycleMode();
    void challengePlayer(int s);
    void challengeRefused(int reason);

    // ---- password, records
    void setPassword();
    void showRecord();
    void campCard(int position);
    void reportScore();
    void showAbout();

    // ---- the player's sound: levels, the sound check
    // A command of the sound's menu: the level changed, kept, applied and told.
    void changeSound(Command command);
    void applyLevels();
    void showSoundCheck();

    // ---- the connection
    // Sends one message; a failure is reported to the player and false returned.
    bool sendOrReport(const std::string& message) override;
    bool send(const std::string& message) override;
    void reportConnectionFailure();
    bool linkClosed() const override { return linkClosed_; }

    // ---- the battle's part of the session
    void setListView(int view) override { listView_ = view; }
    void emptyList(int view) override;
    void leaveGame() override;
    void askRetreat(const std::string& question) override;

    // ---- output helpers
    void tell(GameEvent event) override {
        if (events_) events_(event);
    }
    void show(const std::string& text, Caret caret = Caret::start) override;
    void play(const std::string& name) override;
    void playVoice(const GameObject& general, std::string_view ending) override;
    void fillList(int view, const std::string& header, std::vector<ListItem> items) override;
    // The selected item of 选择列表框 when it is a choice (not the header), else 0.
    int selectedChoice() const;
    bool connectItemsEnabled() const;

    void assertSound() const;

    ClientPorts ports_;
    BackgroundMusic music_;
    SoundLevels levels_;
    std::function<void(const SoundLevels&)> levelsListener_;
    ClientConstants constants_;
    GameInfo gameInfo_;
    std::vector<GameObject> generalRoster_;
    std::vector<GameObject> specialSkillTable_;

    PlayerRecord localPlayer_;
    std::vector<GameObject> myGenerals_;
    std::string chosenServerAddress_;
    int listView_ = noView;
    // The current contents of 选择列表框 after its header.
    std::vector<ListItem> listItems_;
    int newsPage_ = 0;
    int tickCount_ = 0;
    bool loggedIn_ = false;
    bool hosting_ = false;
    bool gameLost_ = false;  // the last general is lost: nothing left to look at until a new run
    bool linkClosed_ = false;
    bool connecting_ = false;  // a connect was started and has not been answered yet
    // "24" reached the server: it takes the player out of the game and closes the
    // connection, a close the player expects ("连线已终止").
    bool outOfGameSent_ = false;
    // The camp menu's general: his roster number, so a lost general is noticed.
    int campGeneral_ = 0;

    std::map<int, OpenQuestion> openQuestions_;
    int nextQuestionId_ = 1;
    // The message being handled, as received (the relayed sub-message is split from it).
    std::string_view currentMessage_;
    int pageRequest_ = 0;  // the id of the recommended-servers page being read
    std::string continueNickname_;
    std::string continuePassword_;
    std::string passwordSent_;  // the new access password the server has not confirmed yet
    std::function<void(const GameEvent&)> events_;

    ClientBattle battle_;
};

}  // namespace sanguo::client
