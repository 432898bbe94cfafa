/*
 * Plays one practice opponent through its game session. Connection, message and tick handlers pass
 * the event to the session and then call act(), which answers queued questions and takes battle or
 * lobby steps. tellEvents() turns what the session reported into log lines, tallies and challenge
 * state. When the connection closes, the bot begins a new game, waits to call again, or ends.
 * Retreats and challenges are timed by the session's own tick count, so a new session has to begin
 * with that state reset.
 */
#include "bot/bot_player.h"

#include <algorithm>
#include <utility>

#include "battle/battle_state.h"
#include "bot/strategy.h"

namespace sanguo::bot {

using client::Command;
using client::Control;
using client::Key;
using client::KeyCode;

namespace {

// How a bot tells an engagement's end: won or lost, by what befell the general that lost.
std::string_view engagementLine(bool won, EngagementOutcome outcome) {
    switch (outcome) {
        case EngagementOutcome::fell:
            return won ? "engagement won: the enemy general fell" : "engagement lost: the general fell";
        case EngagementOutcome::captured:
            return won ? "engagement won: the enemy general was captured and joins"
                       : "engagement lost: the general was captured";
        case EngagementOutcome::fled:
            return won ? "engagement won: the enemy general fled" : "engagement lost: the general fled";
    }
    // Reached only by an outcome outside the three cases; the caller then logs an empty line.
    return {};
}

}  // namespace

// The session is built in the body because it takes references to the ports among the members.
// These are declared before session_, so they exist when it is made and outlive it on destruction.
// choices_ has a seed of its own, so the bot's decisions draw nothing from the game's random
// sequence.
BotPlayer::BotPlayer(BotSetup setup, Link& link, Clock& clock, LogLine log,
                     std::function<std::string()> newPassword, std::function<void(const std::string&)> passwordSaved)
    : setup_(std::move(setup)),
      link_(link),
      log_(std::move(log)),
      newPassword_(std::move(newPassword)),
      passwordSaved_(std::move(passwordSaved)),
      system_("sanguo-bot " + setup_.nickname),
      gameRandom_(setup_.seed),
      choices_(setup_.seed ^ 0x9E3779B9u),
      clock_(clock) {
    system_.dateTime = setup_.startedAt;
    // The callback looks up session_ when an answer is given, so it still reaches the right
    // session after freshSession() has replaced it.
    questions_.answerGameTo([this](const Answer& a) { session_->onAnswer(a); });
    session_ = newSession();
}

std::unique_ptr<client::GameClient> BotPlayer::newSession() {
    // sound_ is passed twice because SilentSound implements both the sound and the music port. The
    // ports belong to the bot and are shared by its successive sessions.
    auto session = std::make_unique<client::GameClient>(
        client::ClientPorts{display_, questions_, link_, clock_, settings_, system_, sound_, sound_, gameRandom_});
    // Events are only queued here, while the session is still in its handler; tellEvents() reads
    // them afterwards.
    session->tellEvents([this](const client::GameEvent& e) { events_.push_back(e); });
    return session;
}

// ------------------------------------------------------------------ events

void BotPlayer::start() {
    session_->onStart();
    // A kept password is what decides between continuing and a new game, so callers that want a
    // new game clear it first.
    continuing_ = !setup_.password.empty();
    log_(continuing_ ? "continues its game at " + setup_.address : "starts a new game at " + setup_.address);
    session_->onCommand(continuing_ ? Command::continueGame : Command::newGame);
    act();
}

void BotPlayer::onConnected() {
    closed_ = false;
    connected_ = true;
    session_->onConnected();
    act();
}

void BotPlayer::onMessage(std::string_view message) {
    if (message.starts_with("19")) ++tally_.relaysReceived;
    session_->onMessage(message);
    act();
}

// The order of the cases matters: a failed call during an outage is tried again, a refused
// continuation becomes a new game, and only then do the other closes count. closed_ is set first
// and taken back on the paths that go on playing.
void BotPlayer::onClosed() {
    session_->onClosed();
    closed_ = true;
    tellEvents();
    // reconnecting_ lasts until a login, so connected_ is needed to tell a call that never got
    // through from one the server took and then closed. The latter falls through to the cases
    // below.
    if (reconnecting_ && !connected_ && !stopping_) return waitToReconnect();  // not back yet
    if (!session_->loggedIn()) {
        if (continuing_ && !gaveUp_ && !stopping_) {
            // The server does not know the bot's game any more: a new one under the same name.
            log_("continued game refused; starts a new game");
            continuing_ = false;
            closed_ = false;
            // With the password gone, askPassword() will set a new one once the new game is logged
            // in.
            setup_.password.clear();
            session_->onCommand(Command::newGame);
            act();
            return;
        }
        gaveUp_ = true;
        log_("connection closed before the login");
    } else if (session_->myGenerals().empty()) {
        log_("connection closed: no general left, out of the game");
        if (!stopping_) startAgain();
    } else if (stopping_) {
        log_("connection closed");
    } else {
        ++tally_.unexpectedCloses;
        log_("connection cut by the server");
        // Stays set through failed calls and is cleared by tellEvents() at the next login.
        reconnecting_ = true;
        waitToReconnect();
    }
}

void BotPlayer::freshSession() {
    // Questions and events of the old session are dropped before the new one exists; otherwise an
    // old question would be answered into the new session. The tally, the setup and the length of
    // the last pause are kept.
    questions_.clear();
    events_.clear();
    session_ = newSession();
    closed_ = false;
    connected_ = false;
    wasLoggedIn_ = false;
    // Zero makes a session that comes back already in battle count as entering one, since
    // tellEvents() looks for the change to mode 1.
    lastMode_ = 0;
    passwordAsked_ = false;
    pendingPassword_.clear();
    challenge_ = Challenge::none;
    nextChallengeTick_ = 0;
    retreatTick_ = -1;
    retreatAt_ = -1;
}

// Out of the game: a new program run, as a player restarts it, and a new game under the
// same nickname, which the server has set free.
void BotPlayer::startAgain() {
    freshSession();
    setup_.password.clear();
    ++tally_.newGames;
    start();
}

void BotPlayer::waitToReconnect() {
    // Successive failures give pauses of 2, 4, 8, 16 and then 30 seconds, because twice 16 is
    // capped at 30. A login sets the pause back to 0, so the next outage starts at 2 again.
    reconnectPause_ = reconnectPause_ == 0 ? kFirstReconnectPause
                                           : std::min(2 * reconnectPause_, kLongestReconnectPause);
    reconnectIn_ = reconnectPause_;
    clock_.setPeriod(1000);  // the pause is counted in seconds of the game clock
    log_("calls the server again in " + std::to_string(reconnectPause_) + " s");
}

// The server is called again as by a new program run: the game continued with the kept
// password, or begun anew without one.
void BotPlayer::reconnect() {
    // Ends the waiting state, so that later ticks go to the new session instead of the countdown.
    reconnectIn_ = -1;
    freshSession();
    start();
}

void BotPlayer::onTick() {
    // While waiting, ticks only count down and do not reach the old session. A pause of 2 goes to
    // 1 on the first tick and reaches 0 on the second, which makes the call.
    if (reconnectIn_ >= 0) {
        if (stopping_) reconnectIn_ = -1;
        else if (--reconnectIn_ <= 0) reconnect();
        return;
    }
    session_->onTick();
    act();
}

void BotPlayer::stop() {
    if (stopping_) return;
    stopping_ = true;
    log_("stopping");
    // Acts at once, so a bot in battle can begin to leave without waiting for the next event.
    act();
}

bool BotPlayer::finished() const {
    if (gaveUp_ || closed_) return true;
    if (session_->loggedIn() && session_->myGenerals().empty()) return true;
    // A game being begun is carried as far as its kept password, so that the next run can
    // continue it (a computer with a game on the battlefield cannot begin another).
    if (!session_->loggedIn() || setup_.password.empty()) return false;
    // Stopping is not enough while a battle lasts: the retreat has to be carried through first.
    return stopping_ && !inBattle();
}

// ------------------------------------------------------------------ the bot's turn

void BotPlayer::act() {
    tellEvents();  // what the event itself did, before the bot's answer to it
    // At most eight questions or steps are handled per event, so a step that keeps reporting
    // progress cannot hold the caller for ever. What remains is taken up at the next event.
    for (int step = 0; step < 8; ++step) {
        // Questions come before the login check because the login itself is made by answering
        // them.
        if (answerQuestion()) continue;
        if (closed_ || gaveUp_ || !session_->loggedIn() || session_->gameLost()) break;
        // The choice between battle and lobby is made anew on each pass, since the step before may
        // have changed the mode. A step returns false when nothing more can be done for now.
        if (!(inBattle() ? battleStep() : lobbyStep())) break;
        tellEvents();
    }
    tellEvents();
}

void BotPlayer::enter(int item) {
    // The session can learn the choice only from the display, so the item is selected before Enter
    // is pressed. Items count from 1.
    display_.selectItem(item);
    key(Control::list, KeyCode::enter);
}

void BotPlayer::key(Control control, KeyCode code, bool ctrl) {
    Key k;
    k.code = code;
    k.ctrl = ctrl;
    session_->onKey(control, k);
}

bool BotPlayer::answerQuestion() {
    const Question* open = questions_.open();
    if (!open) return false;
    // A copy, so that the text stays usable whatever happens to the queue's own entry.
    const Question q = *open;
    Button button = Button::ok;
    std::string text;
    switch (q.topic) {
        case Topic::retakenNickname:
            log_("nickname taken on this battlefield; gives up");
            // Set before the link is closed, so that onClosed() does not take the close for a
            // refused continuation and begin a new game.
            gaveUp_ = true;
            questions_.clear();
            link_.close();
            return true;
        case Topic::nickname:
        case Topic::continueNickname: text = setup_.nickname; break;
        case Topic::serverAddress: text = setup_.address; break;
        case Topic::continuePassword: text = setup_.password; break;
        // Both entries get the same pending password, so the repetition matches.
        case Topic::password:
        case Topic::passwordAgain: text = pendingPassword_; break;
        case Topic::challenge: {
            // Free means an army with a general fit to fight, and no challenge of its own awaiting an
            // answer: accepting then could pair it twice.
            const bool accept = !stopping_ && !gaveUp_ && challenge_ != Challenge::sent && session_->loggedIn() &&
                                generalToSend(session_->myGenerals()) > 0;
            button = accept ? Button::ok : Button::cancel;
            log_((accept ? "accepts the challenge of " : "declines the challenge of ") + session_->challenger());
            break;
        }
        // Keeps the default OK, which confirms the retreat the bot itself asked for with Esc.
        case Topic::retreat: break;
        case Topic::information: log_("message: " + q.text); break;
        // A topic the bot has no rule for is cancelled, so that it does not stay open and block
        // the bot's turn.
        default:
            log_("declines a question: " + q.text);
            button = Button::cancel;
            break;
    }
    questions_.answer(button, std::move(text));
    return true;
}

bool BotPlayer::battleStep() {
    // These are references into the session, so the checks after a key press see what the key
    // changed.
    const client::ClientBattle& b = session_->battle();
    const PlayerRecord& me = session_->localPlayer();
    const std::vector<GameObject>& army = session_->myGenerals();
    switch (session_->listView()) {
        case client::generalsView: {
            // A general out waits for the enemy's; a bot that stops leaves even so.
            if (b.myGeneral.number() > 0 && !stopping_) return false;
            // Position 0 stands for no general to send; a stopping bot forces it and so falls
            // through to the retreat.
            const int p = stopping_ ? 0 : generalToSend(army);
            if (p > 0) {
                // Copied before the key press, which may change the army.
                const std::string name = army[static_cast<size_t>(p - 1)].name();
                enter(p);
                // The session did not take the choice; it is tried again at a later event.
                if (b.myGeneral.number() <= 0) return false;
                log_("sends " + name + " into the field");
                return true;
            }
            return retreat(stopping_ ? "retreats to stop" : "retreats: every general is worn");
        }
        case client::battleEndView: {
            // The retreat was already asked in this tick, so the list is not switched back to the
            // generals.
            if (retreatTick_ == tick()) return false;
            const bool worn = generalToSend(army) == 0;
            // A retreat once decided on stands. Otherwise the random draw is made only after three
            // engagements, and then ends the battle half the time.
            if (retreatAt_ >= 0 || stopping_ || worn || (me.engagementsFought >= 3 && choices_.between(1, 2) == 1))
                return retreat(stopping_ ? "retreats to stop"
                               : worn    ? "retreats: every general is worn"
                                         : "retreats after " + std::to_string(me.engagementsFought) + " engagements");
            session_->onCommand(Command::generalsList);
            return session_->listView() == client::generalsView;
        }
        case client::skillChoiceView: {
            if (b.mySkill.number() > 0 || b.battleSkills.empty()) return false;
            // The chance of one in twelve is drawn only when a taunt is possible: no request pause
            // and an action left.
            if (me.requestPause == 0 && b.myGeneral.actionsLeft() > 0 && choices_.between(1, 12) == 1) {
                const int digit = choices_.between(0, 9);
                // Adding the digit relies on KeyCode listing the ten digit keys in a row, starting
                // at digit0.
                key(Control::text, static_cast<KeyCode>(static_cast<int>(KeyCode::digit0) + digit), true);
                log_("taunts " + b.enemyGeneral.name());
            }
            enter(skillToChoose(b.myGeneral, b.battleSkills, choices_));
            // If the session did not take the chosen skill, the first of the list is tried
            // instead.
            if (b.mySkill.number() <= 0) enter(1);
            return b.mySkill.number() > 0;
        }
        case client::roundPlaybackView:
            // A worn general flees; so does every general of a bot that stops, to end the battle sooner.
            if (!(stopping_ || shouldFlee(b.myGeneral)) || b.myGeneral.roundStatus() != 0) return false;
            key(Control::text, KeyCode::escape);
            // Esc only asks for the flight; the general's status shows whether the session
            // accepted it.
            if (b.myGeneral.roundStatus() != kStatusFlightRequested) return false;
            log_("orders " + b.myGeneral.name() + " to flee");
            return true;
        default: return false;
    }
}

// Esc in the list: the battle's retreat, told once a battle. A moment's thought (one to three
// ticks) first, so that two bots seldom retreat at once: the later "09" would cross the first.
bool BotPlayer::retreat(const std::string& why) {
    // The tick is drawn once and kept. Decided at tick 40 with a draw of 2, the retreat waits
    // through 40 and 41 and presses Esc at 42.
    if (retreatAt_ < 0) retreatAt_ = tick() + choices_.between(1, 3);
    if (tick() < retreatAt_ || retreatTick_ == tick()) return false;
    // act() can run several times between two ticks, so this keeps Esc to one press per tick. If
    // the battle still goes on, the next tick presses it again.
    retreatTick_ = tick();
    if (!retreatTold_) log_(why);
    retreatTold_ = true;
    key(Control::list, KeyCode::escape);
    return true;
}

bool BotPlayer::lobbyStep() {
    const PlayerRecord& me = session_->localPlayer();
    // A new game's password, stopping or not: the next run continues the game with it.
    if (stopping_) return me.requestPause == 0 && askPassword();
    if (challenge_ == Challenge::listAsked) return challengeStep();
    if (challenge_ == Challenge::sent) {
        // A challenge sent at tick 100 blocks new ones through tick 129; at 130 it is given up as
        // unanswered.
        if (tick() - challengeSince_ < 30) return false;  // its answer is still awaited
        challenge_ = Challenge::none;
    }
    if (me.requestPause > 0) return false;
    if (askPassword()) return true;
    const std::vector<GameObject>& army = session_->myGenerals();
    const CampStep step = nextCampStep(army, me.gold, me.score);
    if (step.kind != CampStep::none) {
        // step.position refers to the generals list, so that list must be showing before the entry
        // is made.
        if (session_->listView() != client::generalsView) session_->onCommand(Command::generalsList);
        if (session_->listView() != client::generalsView) return false;
        const std::string name = army[static_cast<size_t>(step.position - 1)].name();
        enter(step.position);
        if (session_->listView() != client::campMenuView) return false;
        // Indexed by step.kind, so the order of the lines must follow the order of the CampStep
        // kinds; the empty first one belongs to none.
        static constexpr std::string_view lines[] = {"", "treats ", "enlists troops for ", "recruits through "};
        // Logged before the order is given, so the gold shown is the amount before any cost.
        log_(std::string(lines[step.kind]) + name + " (gold " + std::to_string(me.gold) + ")");
        enter(step.kind == CampStep::recruit ? client::campRecruit
              : step.kind == CampStep::treat ? client::campTreat
                                             : client::campEnlist);
        return true;
    }
    // A sensible player challenges with two generals at least, one of them fit.
    const bool ready = army.size() >= 2 && generalToSend(army) > 0;
    if (setup_.challenge && ready && challenge_ == Challenge::none && tick() >= nextChallengeTick_) {
        // Noted before the command, so that a list filled while the command still runs already
        // counts as new.
        listsSeen_ = display_.listsShown;
        session_->onCommand(Command::playerList);
        challenge_ = Challenge::listAsked;
        challengeSince_ = tick();
        return true;
    }
    return false;
}

// A new game has no password yet: the bot makes one up and sets it.
bool BotPlayer::askPassword() {
    // One request per session: passwordAsked_ is reset only by freshSession().
    if (!setup_.password.empty() || passwordAsked_) return false;
    passwordAsked_ = true;
    // Must be set before the command, whose questions are answered from it. setup_.password stays
    // empty until tellEvents() sees the password confirmed.
    pendingPassword_ = newPassword_();
    session_->onCommand(Command::setPassword);
    return true;
}

bool BotPlayer::challengeStep() {
    // Waits for a list filled after the request and showing players. Asked at tick 50, the wait
    // ends at 61 and the next try may come at 64.
    if (display_.listsShown == listsSeen_ || session_->listView() != client::playersView) {
        if (tick() - challengeSince_ > 10) {
            challenge_ = Challenge::none;
            nextChallengeTick_ = tick() + 3;
        }
        return false;
    }
    listsSeen_ = display_.listsShown;
    std::vector<int> free;
    for (size_t i = 0; i < display_.items.size(); ++i) {
        const ListItem& player = display_.items[i];
        // Leaves out the bot itself and players under truce; the stored positions count from 1, as
        // enter() expects.
        if (player.value != session_->localPlayer().playerNumber && !client::listedUnderTruce(player.text))
            free.push_back(static_cast<int>(i) + 1);
    }
    if (free.empty()) {
        challenge_ = Challenge::none;
        nextChallengeTick_ = tick() + choices_.between(3, 8);
        return false;
    }
    const int item = free[static_cast<size_t>(choices_.between(0, static_cast<int>(free.size()) - 1))];
    // Copied first, because entering the item may refill the list.
    const std::string target = display_.items[static_cast<size_t>(item - 1)].text;
    enter(item);
    ++tally_.challengesSent;
    challenge_ = Challenge::sent;
    challengeSince_ = tick();
    log_("challenges " + target);
    return true;
}

// ------------------------------------------------------------------ what happened, told in the log

void BotPlayer::tellEvents() {
    const PlayerRecord& me = session_->localPlayer();
    // Takes the queue over and leaves it empty, so each event is told once and any that arrive
    // meanwhile wait for the next call.
    const std::vector<client::GameEvent> events = std::exchange(events_, {});
    if (session_->loggedIn() && !wasLoggedIn_) {
        wasLoggedIn_ = true;
        continuing_ = false;
        reconnecting_ = false;
        reconnectPause_ = 0;
        ++tally_.logins;
        log_("logged in as player " + std::to_string(me.playerNumber) + ": " +
             std::to_string(session_->myGenerals().size()) + " generals, gold " + std::to_string(me.gold) + ", score " +
             std::to_string(me.score));
    }
    // The password counts as set only when the session's record shows it; until then it is neither
    // saved nor used to continue a game.
    if (!pendingPassword_.empty() && me.password == pendingPassword_) {
        setup_.password = pendingPassword_;
        pendingPassword_.clear();
        if (passwordSaved_) passwordSaved_(setup_.password);
        log_("password set and kept");
    }
    bool answered = false;  // the challenge sent: the server's refusal or text came
    for (const client::GameEvent& e : events) {
        switch (e.kind) {
            case client::GameEvent::engagementWon:
                log_(std::string(engagementLine(true, e.outcome)));
                ++tally_.engagementsWon;
                break;
            case client::GameEvent::engagementLost:
                log_(std::string(engagementLine(false, e.outcome)));
                ++tally_.engagementsLost;
                break;
            case client::GameEvent::battleWon: log_("battle won: the opponent retreated"); break;
            case client::GameEvent::battleLost: log_("battle lost: retreated"); break;
            case client::GameEvent::generalJoined:
                if (!session_->myGenerals().empty()) log_(session_->myGenerals().back().name() + " joins");
                break;
            case client::GameEvent::challengeRefused:
            case client::GameEvent::serverText: answered = true; break;
        }
    }
    // A server text matters here only while a challenge is out; it frees the bot to try again
    // after two to six ticks.
    if (challenge_ == Challenge::sent && answered) {
        log_("challenge not taken: " + display_.text);
        challenge_ = Challenge::none;
        nextChallengeTick_ = tick() + choices_.between(2, 6);
    }
    // Compares with the mode of the last call, so the beginning and the end of a battle are each
    // told once. The retreat state of the previous battle is cleared at the beginning.
    if (me.mode == 1 && lastMode_ != 1) {
        ++tally_.battles;
        challenge_ = Challenge::none;
        retreatTold_ = false;
        retreatAt_ = -1;
        log_("battle begins against " + me.opponentNickname);
    } else if (me.mode != 1 && lastMode_ == 1) {
        nextChallengeTick_ = tick() + choices_.between(2, 6);
        log_("battle over: " + std::to_string(session_->myGenerals().size()) + " generals, gold " +
             std::to_string(me.gold) + ", score " + std::to_string(me.score));
    }
    // Has to follow both comparisons above, which need the earlier mode.
    lastMode_ = me.mode;
}

}  // namespace sanguo::bot
