#include "bot/bot_player.h"

#include <algorithm>

#include "bot/strategy.h"

namespace sanguo::bot {

using client::Command;
using client::Control;
using client::Key;
using client::KeyCode;

namespace {

bool played(const std::vector<std::string>& sounds, std::string_view name) {
    return std::find(sounds.begin(), sounds.end(), name) != sounds.end();
}

// The challenger's name in "有一位名叫…的玩家向你发起挑战，是否接受？".
std::string challengerIn(const std::string& text) {
    const std::string before = "名叫", after = "的玩家";
    const size_t from = text.find(before);
    if (from == std::string::npos) return text;
    const size_t start = from + before.size();
    const size_t end = text.find(after, start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The sounds that tell a bot's events, with their log lines and what they count.
struct SoundEvent {
    std::string_view sound;
    std::string_view line;
    int BotTally::*counter;
};
constexpr SoundEvent kSoundEvents[] = {
    {"win1", "engagement won: the enemy general fell", &BotTally::engagementsWon},
    {"win2", "engagement won: the enemy general was captured and joins", &BotTally::engagementsWon},
    {"escok", "engagement won: the enemy general fled", &BotTally::engagementsWon},
    {"death", "engagement lost: the general fell", &BotTally::engagementsLost},
    {"surrender", "engagement lost: the general was captured", &BotTally::engagementsLost},
    {"gong", "engagement lost: the general fled", &BotTally::engagementsLost},
    {"win", "battle won: the opponent retreated", nullptr},
    {"lose", "battle lost: retreated", nullptr},
};

}  // namespace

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
    session_ = newSession();
}

std::unique_ptr<client::GameClient> BotPlayer::newSession() {
    return std::make_unique<client::GameClient>(
        client::ClientPorts{display_, dialogs_, link_, clock_, settings_, system_, sound_, sound_, gameRandom_});
}

// ------------------------------------------------------------------ events

void BotPlayer::start() {
    session_->onStart();
    continuing_ = !setup_.password.empty();
    log_(continuing_ ? "continues its game at " + setup_.address : "starts a new game at " + setup_.address);
    session_->onCommand(continuing_ ? Command::continueGame : Command::newGame);
    act();
}

void BotPlayer::onConnected() {
    closed_ = false;
    session_->onConnected();
    act();
}

void BotPlayer::onMessage(std::string_view message) {
    if (message.starts_with("19")) ++tally_.relaysReceived;
    session_->onMessage(message);
    act();
}

void BotPlayer::onClosed() {
    session_->onClosed();
    closed_ = true;
    tellEvents();
    if (!session_->loggedIn()) {
        if (continuing_ && !gaveUp_ && !stopping_) {
            // The server does not know the bot's game any more: a new one under the same name.
            log_("continued game refused; starts a new game");
            continuing_ = false;
            closed_ = false;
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
    }
}

// Out of the game: a new program run, as a player restarts it, and a new game under the
// same nickname, which the server has set free.
void BotPlayer::startAgain() {
    dialogs_.open.clear();
    session_ = newSession();
    closed_ = false;
    wasLoggedIn_ = false;
    lastMode_ = 0;
    passwordAsked_ = false;
    pendingPassword_.clear();
    setup_.password.clear();
    challenge_ = Challenge::none;
    nextChallengeTick_ = 0;
    retreatTick_ = -1;
    retreatAt_ = -1;
    ++tally_.newGames;
    start();
}

void BotPlayer::onTick() {
    session_->onTick();
    act();
}

void BotPlayer::stop() {
    if (stopping_) return;
    stopping_ = true;
    log_("stopping");
    act();
}

bool BotPlayer::finished() const {
    if (gaveUp_ || closed_) return true;
    if (session_->loggedIn() && session_->myGenerals().empty()) return true;
    // A game being begun is carried as far as its kept password, so that the next run can
    // continue it (a computer with a game on the battlefield cannot begin another).
    if (!session_->loggedIn() || setup_.password.empty()) return false;
    return stopping_ && !inBattle();
}

// ------------------------------------------------------------------ the bot's turn

void BotPlayer::act() {
    tellEvents();  // what the event itself did, before the bot's answer to it
    for (int step = 0; step < 8; ++step) {
        if (answerQuestion()) continue;
        if (closed_ || gaveUp_ || !session_->loggedIn()) break;
        if (!(inBattle() ? battleStep() : lobbyStep())) break;
        tellEvents();
    }
    tellEvents();
}

void BotPlayer::enter(int item) {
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
    if (dialogs_.open.empty()) return false;
    const Question q = dialogs_.open.front();
    dialogs_.open.pop_front();
    Answer a{q.id, Button::ok, {}};
    if (q.title == "输入昵称") {
        if (q.text.find("已被其他玩家使用") != std::string::npos) {
            log_("nickname taken on this battlefield; gives up");
            gaveUp_ = true;
            link_.close();
            return true;
        }
        a.text = setup_.nickname;
    } else if (q.title == "输入地址") {
        a.text = setup_.address;
    } else if (q.title == "密码") {
        a.text = setup_.password;
    } else if (q.title == "设置密码" || q.title == "确认密码") {
        a.text = pendingPassword_;
    } else if (q.title == "挑战") {
        // Free means an army with a general fit to fight, and no challenge of its own awaiting an
        // answer: accepting then could pair it twice.
        const bool accept = !stopping_ && !gaveUp_ && challenge_ != Challenge::sent && session_->loggedIn() &&
                            generalToSend(session_->myGenerals()) > 0;
        a.button = accept ? Button::ok : Button::cancel;
        log_((accept ? "accepts the challenge of " : "declines the challenge of ") + challengerIn(q.text));
    } else if (q.title == "是否撤军") {
        a.button = Button::ok;
    } else if (q.kind == QuestionKind::messageOk) {
        log_("message: " + q.text);
    } else {
        log_("declines a question: " + q.text);
        a.button = Button::cancel;
    }
    session_->onAnswer(a);
    return true;
}

bool BotPlayer::battleStep() {
    const client::ClientBattle& b = session_->battle();
    const PlayerRecord& me = session_->localPlayer();
    const std::vector<GameObject>& army = session_->myGenerals();
    switch (session_->listView()) {
        case client::generalsView: {
            // A general out waits for the enemy's; a bot that stops leaves even so.
            if (b.myGeneral.number() > 0 && !stopping_) return false;
            const int p = stopping_ ? 0 : generalToSend(army);
            if (p > 0) {
                const std::string name = army[static_cast<size_t>(p - 1)].name();
                enter(p);
                if (b.myGeneral.number() <= 0) return false;
                log_("sends " + name + " into the field");
                return true;
            }
            return retreat(stopping_ ? "retreats to stop" : "retreats: every general is worn");
        }
        case client::battleEndView: {
            if (retreatTick_ == tick()) return false;
            const bool worn = generalToSend(army) == 0;
            if (retreatAt_ >= 0 || stopping_ || worn || (me.engagementsFought >= 3 && choices_.between(1, 2) == 1))
                return retreat(stopping_ ? "retreats to stop"
                               : worn    ? "retreats: every general is worn"
                                         : "retreats after " + std::to_string(me.engagementsFought) + " engagements");
            session_->onCommand(Command::generalsList);
            return session_->listView() == client::generalsView;
        }
        case client::skillChoiceView: {
            if (b.mySkill.number() > 0 || b.battleSkills.empty()) return false;
            if (me.requestPause == 0 && b.myGeneral.actionsLeft() > 0 && choices_.between(1, 12) == 1) {
                const int digit = choices_.between(0, 9);
                key(Control::text, static_cast<KeyCode>(static_cast<int>(KeyCode::digit0) + digit), true);
                log_("taunts " + b.enemyGeneral.name());
            }
            enter(skillToChoose(b.myGeneral, b.battleSkills, choices_));
            if (b.mySkill.number() <= 0) enter(1);
            return b.mySkill.number() > 0;
        }
        case client::roundPlaybackView:
            // A worn general flees; so does every general of a bot that stops, to end the battle sooner.
            if (!(stopping_ || shouldFlee(b.myGeneral)) || b.myGeneral.roundStatus() != 0) return false;
            key(Control::text, KeyCode::escape);
            if (b.myGeneral.roundStatus() != 4) return false;
            log_("orders " + b.myGeneral.name() + " to flee");
            return true;
        default: return false;
    }
}

// Esc in the list: the battle's retreat, told once a battle. A moment's thought (one to three
// ticks) first, so that two bots seldom retreat at once: the later "09" would cross the first.
bool BotPlayer::retreat(const std::string& why) {
    if (retreatAt_ < 0) retreatAt_ = tick() + choices_.between(1, 3);
    if (tick() < retreatAt_ || retreatTick_ == tick()) return false;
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
        if (tick() - challengeSince_ < 30) return false;  // its answer is still awaited
        challenge_ = Challenge::none;
    }
    if (me.requestPause > 0) return false;
    if (askPassword()) return true;
    const std::vector<GameObject>& army = session_->myGenerals();
    const CampStep step = nextCampStep(army, me.gold, me.score);
    if (step.kind != CampStep::none) {
        if (session_->listView() != client::generalsView) session_->onCommand(Command::generalsList);
        if (session_->listView() != client::generalsView) return false;
        const std::string name = army[static_cast<size_t>(step.position - 1)].name();
        enter(step.position);
        if (session_->listView() != client::campMenuView) return false;
        static constexpr std::string_view lines[] = {"", "treats ", "enlists troops for ", "recruits through "};
        log_(std::string(lines[step.kind]) + name + " (gold " + std::to_string(me.gold) + ")");
        // The camp menu's entries: 1 recruit, 2 treat, 3 enlist.
        enter(step.kind == CampStep::recruit ? 1 : step.kind == CampStep::treat ? 2 : 3);
        return true;
    }
    // A sensible player challenges with two generals at least, one of them fit.
    const bool ready = army.size() >= 2 && generalToSend(army) > 0;
    if (setup_.challenge && ready && challenge_ == Challenge::none && tick() >= nextChallengeTick_) {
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
    if (!setup_.password.empty() || passwordAsked_) return false;
    passwordAsked_ = true;
    pendingPassword_ = newPassword_();
    session_->onCommand(Command::setPassword);
    return true;
}

bool BotPlayer::challengeStep() {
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
        const std::string& name = display_.items[i].text;
        if (name != setup_.nickname && name.find("_免战") == std::string::npos) free.push_back(static_cast<int>(i) + 1);
    }
    if (free.empty()) {
        challenge_ = Challenge::none;
        nextChallengeTick_ = tick() + choices_.between(3, 8);
        return false;
    }
    const int item = free[static_cast<size_t>(choices_.between(0, static_cast<int>(free.size()) - 1))];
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
    const std::vector<std::string> sounds = std::move(sound_.played);
    sound_.played.clear();
    if (session_->loggedIn() && !wasLoggedIn_) {
        wasLoggedIn_ = true;
        continuing_ = false;
        ++tally_.logins;
        log_("logged in as player " + std::to_string(me.playerNumber) + ": " +
             std::to_string(session_->myGenerals().size()) + " generals, gold " + std::to_string(me.gold) + ", score " +
             std::to_string(me.score));
    }
    if (!pendingPassword_.empty() && display_.text == "密码设置成功！") {
        setup_.password = pendingPassword_;
        pendingPassword_.clear();
        if (passwordSaved_) passwordSaved_(setup_.password);
        log_("password set and kept");
    }
    for (const std::string& s : sounds)
        for (const SoundEvent& e : kSoundEvents)
            if (s == e.sound) {
                log_(std::string(e.line));
                if (e.counter) ++(tally_.*e.counter);
            }
    if (played(sounds, "findok") && !session_->myGenerals().empty())
        log_(session_->myGenerals().back().name() + " joins");
    if (challenge_ == Challenge::sent && (played(sounds, "no") || played(sounds, "message"))) {
        log_("challenge not taken: " + display_.text);
        challenge_ = Challenge::none;
        nextChallengeTick_ = tick() + choices_.between(2, 6);
    }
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
    lastMode_ = me.mode;
}

}  // namespace sanguo::bot
