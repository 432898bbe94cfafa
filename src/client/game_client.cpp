/*
 * Drives one player's session: each event from the front end or the link changes the session's
 * fields and answers through the ports. Server messages are parsed, checked against the domain
 * limits and dispatched by a table of ids, and relayed ones go through a second table by their
 * sub-code. Questions are asked without waiting: their topic and context are kept under an id
 * until the answer comes back with it. The battle shares the player's record, generals and music
 * with the session, and each clock tick runs it in two steps around the request pause. Menu
 * commands and keys are gated by the same flags (hosting, logged in, game lost). Debug builds
 * check the session's invariants after most events.
 */
#include "client/game_client.h"

#include <algorithm>
#include <cassert>

#include "audio/sound_check.h"
#include "data/roster.h"
#include "data/skill_tables.h"
#include "protocol/fields.h"
#include "protocol/gbk.h"

namespace sanguo::client {

// The class declares battle_ last, so the music, the player's record, the generals, the roster and
// the skill table it is given are already constructed here whatever the order of this list. Moving
// battle_ up in the class would hand it objects that do not exist yet.
GameClient::GameClient(ClientPorts ports)
    : ports_(ports),
      music_(ports.music),
      constants_(ports.settings.constants()),
      gameInfo_(makeGameInfo()),
      generalRoster_(buildGeneralRoster()),
      specialSkillTable_(buildSpecialSkillTable()),
      battle_(BattleSession{ports.display, ports.clock, ports.sound, ports.random, music_, localPlayer_, myGenerals_,
                            generalRoster_, specialSkillTable_, *this}) {}

// ------------------------------------------------------------------ routing

const std::vector<GameClient::Route>& GameClient::routes() {
    using G = GameClient;
    // Built once, at the first call, and shared by all clients; it holds only ids and member
    // pointers, so the instance is supplied at the call in onMessage. A new server message needs a
    // row here, otherwise it is parsed and then dropped without a word.
    static const std::vector<Route> table = {
        {MessageId::Greeting, &G::handleGreeting},
        {MessageId::Error, &G::handleError},
        {MessageId::Info, &G::handleInfo},
        {MessageId::Notice, &G::handleNotice},
        {MessageId::NicknameTaken, &G::handleNicknameTaken},
        {MessageId::OpponentGone, &G::handleOpponentGone},
        {MessageId::EngagementConfirmed, &G::handleEngagementConfirmed},
        {MessageId::TargetBusy, &G::handleTargetBusy},
        {MessageId::PlayerList, &G::handlePlayerList},
        {MessageId::ChallengeForwarded, &G::handleChallengeForwarded},
        {MessageId::GeneralJoins, &G::handleGeneralJoins},
        {MessageId::LoginAccepted, &G::handleLoginAccepted},
        {MessageId::BattleStarts, &G::handleBattleStarts},
        {MessageId::ContinuedGame, &G::handleContinuedGame},
        {MessageId::RelayForwarded, &G::handleRelayForwarded},
    };
    return table;
}

// The second level of routing, for what travels inside a relayed message. These handlers also get
// the sender's field, which the server's own messages do not carry.
const std::vector<GameClient::RelayRoute>& GameClient::relayRoutes() {
    using G = GameClient;
    static const std::vector<RelayRoute> table = {
        {MessageId::RecordRequest, &G::handleRecordRequest},
        {MessageId::Taunt, &G::handleTaunt},
        {MessageId::PlaySound, &G::handlePlaySound},
        {MessageId::RecordText, &G::handleRecordText},
        {MessageId::Dispatch, &G::handleDispatch},
        {MessageId::SkillChoice, &G::handleSkillChoice},
        {MessageId::EngagementResult, &G::handleEngagementResult},
        {MessageId::Retreat, &G::handleRetreat},
        {MessageId::CardRequest, &G::handleCardRequest},
    };
    return table;
}

namespace {

DomainLimits clientLimits() {
    DomainLimits l;
    l.players = PlayerRegistry::kMaxEntries;  // the client cannot know the registry's size
    return l;
}

}  // namespace

// Parses, checks the ranges, then dispatches. A message dropped on the way changes nothing but
// connecting_, so the early returns need no check of the invariants.
void GameClient::onMessage(std::string_view message) {
    connecting_ = false;  // a message came: the connection is made
    std::optional<ParsedMessage> m = parseToClient(message);
    if (!m) return;  // a code the game does not know is ignored
    // The restored army is checked general by general in its handler, so one
    // broken item does not cost the player the whole game.
    if (m->id() != MessageId::ContinuedGame && outOfDomain(*m, clientLimits())) return;
    // handleRelayForwarded splits the raw bytes again, so they must be reachable while the handler
    // runs. This is a view into the caller's buffer, not a copy; it is emptied after the dispatch
    // so that it cannot outlive those bytes.
    currentMessage_ = message;
    for (const Route& r : routes())
        if (r.id == m->id()) (this->*r.handle)(*m);
    currentMessage_ = {};
    assertSound();
}

// "19": a message of another player, passed on by the server; routed by its sub-code.
void GameClient::handleRelayForwarded(const ParsedMessage&) {
    // Works on the raw message rather than the parsed one: the payload is parsed as a message in
    // its own right and the sender's field is handed on beside it.
    ClientSplit split = splitAtClient(currentMessage_);
    std::optional<ParsedMessage> sub = parseRelay(split.payload);
    // The outer message passed the domain check in onMessage, but its payload comes from another
    // player and has ranges of its own, so it is checked separately.
    if (!sub || outOfDomain(*sub, clientLimits())) return;  // unknown sub-codes are ignored
    for (const RelayRoute& r : relayRoutes())
        if (r.id == sub->id()) return (this->*r.handle)(*sub, split.sender);
}

// ------------------------------------------------------------------ sanity

std::string GameClient::checkInvariants() const {
    // Returns the first broken rule with the offending value, for example "mode 4" when the mode
    // has left 0..3, and an empty string when all rules hold.
    const PlayerRecord& me = localPlayer_;
    if (me.mode < 0 || me.mode > 3) return "mode " + std::to_string(me.mode);
    static constexpr int views[] = {noView, generalsView, playersView, skillChoiceView, roundPlaybackView,
                                    battleEndView, campMenuView, noticeSendView, recommendedServersView,
                                    soundCheckView};
    // A new list view has to be added to the array above as well, or the first event that ends in
    // it trips the assertion in debug builds.
    if (std::find(std::begin(views), std::end(views), listView_) == std::end(views))
        return "listView " + std::to_string(listView_);
    if (me.requestPause < 0 || me.requestPause > 2) return "requestPause " + std::to_string(me.requestPause);
    // Roster numbers count from 1, so with a roster of 50 the numbers 1 to 50 pass while 0 and 51
    // are reported.
    for (const GameObject& g : myGenerals_)
        if (g.number() < 1 || g.number() > static_cast<int>(generalRoster_.size()))
            return "general " + std::to_string(g.number());
    // The camp menu with an empty list is accepted, because onClosed and emptyList can clear the
    // items without touching the general.
    if (listView_ == campMenuView && !listItems_.empty() && campGeneral_ == 0) return "camp menu without a general";
    return {};
}

void GameClient::assertSound() const {
#ifndef NDEBUG
    const std::string broken = checkInvariants();
    assert(broken.empty() && "player's session broken after an event");
#endif
}

// ------------------------------------------------------------------ output

void GameClient::show(const std::string& text, Caret caret) {
    ports_.display.setText(text, caret);
    ports_.display.focusText();
}

void GameClient::play(const std::string& name) { ports_.sound.playSound(name); }

// The sound's name is put together from the general's voice and the ending: voice 7 with the
// ending "x" plays "p7_x".
void GameClient::playVoice(const GameObject& general, std::string_view ending) {
    play("p" + std::to_string(general.voice()) + "_" + std::string(ending));
}

// The header takes index 0 of the control and is not stored in listItems_, so the choice at index
// s is listItems_[s - 1]. The header is selected first, which means Enter pressed at once picks
// nothing.
void GameClient::fillList(int view, const std::string& header, std::vector<ListItem> items) {
    listView_ = view;
    listItems_ = std::move(items);
    ports_.display.setList(header, listItems_);
    ports_.display.enableList(true);
    ports_.display.selectItem(0);
    ports_.display.focusList();
}

// The view is still set, so the session knows what the empty, disabled list stands for.
void GameClient::emptyList(int view) {
    listView_ = view;
    listItems_.clear();
    ports_.display.clearList();
    ports_.display.enableList(false);
}

// With three items the indexes 1 to 3 are returned as they are; the header at 0, no selection, or
// an index past the end all give 0. A nonzero result can therefore be used as listItems_[s - 1]
// without another check.
int GameClient::selectedChoice() const {
    int s = ports_.display.selectedIndex();
    return s >= 1 && s <= static_cast<int>(listItems_.size()) ? s : 0;
}

// ------------------------------------------------------------------ the connection

bool GameClient::send(const std::string& message) { return ports_.link.send(message); }

bool GameClient::sendOrReport(const std::string& message) {
    if (send(message)) return true;
    reportConnectionFailure();
    return false;
}

void GameClient::reportConnectionFailure() {
    show("非常抱歉，连接服务器失败，请检查网络，如需重新游戏，请重启游戏后点击继续游戏。");
    play("offline");
}

// Clearing linkClosed_ also lets onTick send again, which it stops doing once the link is known to
// be closed.
void GameClient::onConnected() {
    connecting_ = false;
    linkClosed_ = false;
}

void GameClient::onConnectFailed() {
    connecting_ = false;
    linkClosed_ = true;
    reportConnectionFailure();
}

// The server closed the connection: the text stays, the list goes, the clock runs on.
void GameClient::onClosed() {
    // connecting_ is what tells a failed connect from a lost connection, so it must be cleared as
    // soon as a connection or a first message is seen.
    if (connecting_) return onConnectFailed();  // it was never made
    linkClosed_ = true;
    play("offline");
    ports_.display.clearList();
    listItems_.clear();
}

// The last general is lost: nothing is left to look at, the clock stops, and "24" takes the
// player out of the game (the close that follows is then expected).
void GameClient::leaveGame() {
    // From here on menuState disables the player list, the generals list, the record and the news.
    gameLost_ = true;
    ports_.clock.setPeriod(0);
    // outOfGameSent_ is set only when the send succeeded, because it marks the coming close as an
    // expected one.
    if (sendOrReport(buildMessage(MessageId::Quit, {localPlayer_.playerNumber, localPlayer_.opponentNumber})))
        outOfGameSent_ = true;
}

// ------------------------------------------------------------------ the clock

void GameClient::onTick() {
    ++tickCount_;
    music_.keepLooping();
    if (!hosting_ && loggedIn_ && myGenerals_.empty() && !linkClosed_) {
        // Out of generals: the server takes the player out of the game. Only the
        // player's own number goes out, the opponent field is left off. It goes
        // out every tick while the connection lasts; once it is gone nothing more
        // is tried, and a close that follows a "24" the server received is the
        // end of the game, not a failure of the network.
        std::string quit = buildMessage(MessageId::Quit, {localPlayer_.playerNumber});
        // Keeps the two characters of the code and one N6 field, the player's number; whatever
        // buildMessage wrote for the fields after it is cut off.
        quit.resize(2 + static_cast<size_t>(notationWidth(Notation::N6)));
        if (send(quit)) {
            outOfGameSent_ = true;
        } else {
            // Makes the condition above false from the next tick on, so the failure is reported at
            // most once, and not at all when an earlier "24" got through.
            linkClosed_ = true;
            if (!outOfGameSent_) reportConnectionFailure();
        }
    }
    battle_.tickBeforePause();
    // Counted down between the two halves of the battle's tick: a pause of 2 at this line is
    // already 1 for the second half. It stops at 0, which keeps it inside the range
    // checkInvariants demands.
    if (localPlayer_.requestPause > 0) --localPlayer_.requestPause;
    battle_.tickAfterPause();
    assertSound();
}

// ------------------------------------------------------------------ questions

int GameClient::ask(Topic topic, QuestionKind kind, std::string text, std::string title, std::string initial,
                    std::string context) {
    // The question is recorded before the dialog is opened, so an answer given during that call
    // already finds its entry. Ids count up and are not reused, so a late answer cannot be taken
    // for the answer to a newer question. The context stays here and is not passed to the dialog.
    int id = nextQuestionId_++;
    openQuestions_[id] = OpenQuestion{topic, std::move(context)};
    ports_.dialogs.ask(Question{id, topic, kind, std::move(text), std::move(title), std::move(initial)});
    return id;
}

void GameClient::askRetreat(const std::string& question) {
    ask(Topic::retreat, QuestionKind::messageOkCancel, question, kRetreatQuestionTitle);
}

// Only the record is dropped, the dialog itself is not closed. An answer that still arrives finds
// no entry in onAnswer and just plays "ban".
void GameClient::forget(Topic topic) {
    std::erase_if(openQuestions_, [topic](const auto& q) { return q.second.topic == topic; });
}

std::string GameClient::challenger() const {
    // The map is ordered by id, so with several challenges open the oldest one is returned.
    for (const auto& [id, q] : openQuestions_)
        if (q.topic == Topic::challenge) return q.context;
    return {};
}

void GameClient::onAnswer(const Answer& answer) {
    auto it = openQuestions_.find(answer.id);
    if (it == openQuestions_.end()) {
        // A question that was replaced or whose matter is gone.
        play("ban");
        return;
    }
    // Each case below leaves with a return, so the invariants are checked by a destructor, which
    // runs after the chosen handler has finished.
    struct Check {
        const GameClient& client;
        ~Check() { client.assertSound(); }
    } check{*this};
    // Taken out of the map before the handler runs: the same answer cannot count twice, the
    // handler is free to ask a new question, and the context it gets by reference lives in this
    // local variable.
    OpenQuestion q = std::move(it->second);
    openQuestions_.erase(it);
    switch (q.topic) {
        case Topic::information: return;
        // The front end's own questions are answered to it, never here.
        case Topic::welcome:
        case Topic::playerLimit:
        case Topic::hostAddress:
        case Topic::exitGame:
        case Topic::destroyServer: return;
        case Topic::nickname: return answerNewGameNickname(answer);
        case Topic::serverAddress: return answerServerAddress(answer, q.context);
        case Topic::continueNickname: return answerContinueNickname(answer);
        case Topic::continuePassword: return answerContinuePassword(answer);
        case Topic::retakenNickname: return answerRetakenNickname(answer);
        case Topic::challenge: return answerChallenge(answer, q.context);
        case Topic::password: return answerPassword(answer);
        case Topic::passwordAgain: return answerPasswordAgain(answer, q.context);
        case Topic::scoreReport: return answerScoreReport(answer);
        // Any button other than OK, including a dismissed dialog, counts as not retreating.
        case Topic::retreat: return battle_.retreatAnswered(answer.button == Button::ok);
    }
}

// ------------------------------------------------------------------ keys and commands

void GameClient::onKey(Control control, const Key& key) {
    const KeyRow* row = findKey(KeyOwner::game, control, key);
    if (!row) return;
    // Shortcuts are handled before the hosting check, so they also work on a hosting program;
    // onCommand itself refuses those whose item is disabled.
    if (row->action == KeyAction::command) {
        onCommand(*row->command);
        return;
    }
    if (hosting_) return;  // the host's window has its own keys
    keyAction(row->action, control, key);
    assertSound();
}

bool GameClient::connectItemsEnabled() const { return !loggedIn_ && !hosting_; }

// Computed afresh from the session's flags at each call, so there is no stored menu state to keep
// in step. Commands not named in the switch keep the defaults of MenuItemState.
MenuItemState GameClient::menuState(Command command) const {
    MenuItemState s;
    for (const MenuEntry& e : menuTable())
        if (e.command == command) s.caption = std::string(e.caption);
    switch (command) {
        case Command::recommendedServers:
        case Command::newGame:
        case Command::continueGame: s.enabled = connectItemsEnabled(); break;
        case Command::hostServer:
            // Unlike the connect items it does not depend on hosting_: while hosting, the same
            // item leads to the server's parameters under another caption.
            s.enabled = !loggedIn_;
            if (hosting_) s.caption = "查看/修改服务器参数(&S)";
            break;
        case Command::playerList:
        case Command::generalsList:
        case Command::record: s.enabled = !hosting_ && !gameLost_; break;
        case Command::news: s.enabled = !gameLost_; break;
        case Command::musicPause: s.ticked = music_.paused(); break;
        case Command::muteAll: s.ticked = levels_.muted; break;
        // Not in a battle, whose views the list shows; a host's list is the host's.
        case Command::soundCheck: s.enabled = !hosting_ && localPlayer_.mode != 1; break;
        default: break;
    }
    return s;
}

bool GameClient::onCommand(Command command) {
    // A disabled command counts as dealt with; returning false would make the front end carry it
    // out.
    if (!menuState(command).enabled) return true;
    switch (command) {
        case Command::recommendedServers: showRecommendedServers(); break;
        case Command::newGame: startNewGame(); break;
        case Command::continueGame: continueGame(); break;
        case Command::hostServer:
        case Command::exitGame: return false;
        case Command::reportScore: reportScore(); break;
        case Command::playerList: requestPlayerList(); break;
        case Command::generalsList: showGeneralsCommand(); break;
        case Command::record: showRecord(); break;
        case Command::news:
            if (hosting_) return false;  // the host's window shows its own news log
            newsPage_ = 0;
            showNews();
            break;
        case Command::setPassword: setPassword(); break;
        case Command::musicPause: music_.togglePause(); break;
        case Command::volumeUp:
        case Command::volumeDown:
        case Command::muteAll:
        case Command::effectsUp:
        case Command::effectsDown:
        case Command::voiceUp:
        case Command::voiceDown:
        case Command::voiceFaster:
        case Command::voiceSlower:
        case Command::nextVoice: changeSound(command); break;
        case Command::soundCheck: showSoundCheck(); break;
        case Command::helpPage: ports_.system.openAddress(constants_.helpPage); break;
        case Command::updatesPage: ports_.system.openAddress(constants_.updatesPage); break;
        case Command::discussionPage: ports_.system.openAddress(constants_.discussionPage); break;
        case Command::invitationCode:
            ports_.random.reseed();
            // Links are numbered from 1, so five links give a draw from 1 to 5; without links
            // there is no valid range to draw from and nothing is opened.
            if (gameInfo_.linkCount() > 0)
                ports_.system.openAddress(gameInfo_.link(ports_.random.between(1, gameInfo_.linkCount())));
            break;
        case Command::homePage: ports_.system.openAddress(constants_.homePage); break;
        case Command::shop: ports_.system.openAddress(constants_.shopPage); break;
        case Command::about: showAbout(); break;
    }
    return true;
}

void GameClient::showAbout() {
    ask(Topic::information, QuestionKind::messageOk, aboutText(gameInfo_), "信息：");
}

void GameClient::changeSound(Command command) {
    // Clamps instead of refusing: with a step of 10, a level of 95 goes to 100 and stays there on
    // the next press.
    const auto step = [](int& level, int by, int low, int high) { level = std::clamp(level + by, low, high); };
    std::string said;
    switch (command) {
        case Command::volumeUp:
        case Command::volumeDown:
            // The level is marked as saved only when the music reports a change, since onStart
            // restores it only with that mark. The text is shown either way.
            if (command == Command::volumeUp ? music_.volumeUp() : music_.volumeDown()) {
                levels_.music = music_.level();
                levels_.musicSaved = true;
            }
            said = musicLevelText(music_.volume(), levels_.muted);
            break;
        case Command::muteAll:
            levels_.muted = !levels_.muted;
            said = muteText(levels_);
            break;
        case Command::effectsUp:
        case Command::effectsDown:
            step(levels_.effects, command == Command::effectsUp ? kLevelStep : -kLevelStep, 0, 100);
            said = effectsLevelText(levels_);
            break;
        case Command::voiceUp:
        case Command::voiceDown:
            step(levels_.voice, command == Command::voiceUp ? kLevelStep : -kLevelStep, 0, 100);
            said = voiceLevelText(levels_);
            break;
        case Command::voiceFaster:
        case Command::voiceSlower:
            step(levels_.rate, command == Command::voiceFaster ? kRateStep : -kRateStep, kSlowestRate, kFastestRate);
            said = voiceRateText(levels_);
            break;
        case Command::nextVoice:
            // Wraps around: with three voices, index 2 goes back to 0. The modulo needs at least
            // one voice in the list.
            levels_.voiceIndex = (levels_.voiceIndex + 1) % static_cast<int>(gameVoices().size());
            said = voiceChoiceText(levels_);
            break;
        default: return;
    }
    // Written before it is applied and told, so each change is kept at once rather than at the end
    // of the program.
    writeSoundLevels(ports_.settings, levels_);
    applyLevels();
    show(said);
}

// Muting sets the output to 0 but leaves levels_.effects alone, so unmuting brings the old volume
// back. The listener gets the full levels with the muted flag and has to apply the muting to its
// own voice.
void GameClient::applyLevels() {
    ports_.sound.setVolume(levels_.muted ? 0 : levels_.effects);
    music_.setMuted(levels_.muted);
    if (levelsListener_) levelsListener_(levels_);
}

void GameClient::showSoundCheck() {
    std::vector<ListItem> items;
    // Rows are added in the order of soundCheckRows(), so choice s in the list is row s - 1 of
    // that table.
    for (const SoundCheckRow& row : soundCheckRows()) items.push_back({soundCheckLine(row), 0});
    fillList(soundCheckView, "声音练习：上下箭头选择，按回车听一听", std::move(items));
}

void GameClient::startedHosting() {
    // This flag disables the connect items and the player's views, keeps onTick from sending "24"
    // for want of generals, and hands the remaining keys to the host's window.
    hosting_ = true;
    music_.close();
}

void GameClient::onStart() {
    battle_.loadSounds();
    levels_ = readSoundLevels(ports_.settings);
    // Without a saved level the music keeps its own starting level. Levels are restored and
    // applied before the title music starts, so it is heard at the player's volume, or muted, from
    // its first note.
    if (levels_.musicSaved) music_.restoreLevel(levels_.music);
    applyLevels();
    // A game that cannot be heard says so, and where it looked.
    if (const std::string why = ports_.sound.silenceReason(); !why.empty()) ports_.display.setText(why);
    music_.startTitle();
    localPlayer_.serverAddress = ports_.settings.read("sanguo", "server");
    ports_.display.enableText(false);
    ports_.display.enableList(false);
}

}  // namespace sanguo::client
