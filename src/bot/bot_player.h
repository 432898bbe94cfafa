#pragma once
// One practice opponent: a GameClient played by rules instead of keys. The bot
// drives the session only through its public events (keys, menu commands,
// answers, ticks) and learns what it needs from the ports it implements itself
// (a display that remembers its list, the questions answered by their topic),
// from the session's events and from what the session shows a player: its
// army, gold, score, password, the general in the field and the skills on
// offer. It reads no text of the game.
//
// Each event from outside (a message, a tick, the connection's events) goes to
// the session first; then the bot answers the questions the session asked and
// takes its next step. No answer is given inside the session's own handler.
// A bot whose server went away calls it again after a pause that grows.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/client_ports.h"
#include "client/game_client.h"
#include "client/question_queue.h"
#include "ports/seeded_random.h"

namespace sanguo::bot {

// 显示编辑框 and 选择列表框 as the bot reads them.
class BotDisplay final : public Display {
public:
    std::string text;
    std::string header;
    std::vector<ListItem> items;
    int selected = -1;
    int listsShown = 0;  // counts every list filled, so a new one is told from the old

    void setText(const std::string& t, Caret) override { text = t; }
    void appendLine(const std::string& line) override { text += "\r\n" + line; }
    void setList(const std::string& h, const std::vector<ListItem>& i) override {
        header = h;
        items = i;
        selected = -1;
        ++listsShown;
    }
    void clearList() override {
        header.clear();
        items.clear();
        selected = -1;
    }
    void selectItem(int index) override { selected = index; }
    int selectedIndex() const override { return selected; }
    void enableText(bool) override {}
    void enableList(bool) override {}
    void focusText() override {}
    void focusList() override {}
};

// A bot plays no sound and no music.
class SilentSound final : public Sound, public MusicPlayer {
public:
    void playSound(const std::string&) override {}
    SoundBuffer createBuffer() override { return ++buffers_; }
    void loadBuffer(SoundBuffer, const std::string&, int) override {}
    void play(SoundBuffer, int) override {}
    void setPan(SoundBuffer, int) override {}
    int pan(SoundBuffer) const override { return 0; }
    void destroyBuffer(SoundBuffer) override {}
    void setVolume(int) override {}
    std::string silenceReason() const override { return {}; }  // nobody listens

    bool open(const std::string&) override { return true; }
    void close() override {}
    MusicState state() const override { return MusicState::none; }
    void play() override {}
    void playFrom(int) override {}
    void pause() override {}
    void resume() override {}
    int leftVolume() const override { return 100; }
    int rightVolume() const override { return 100; }
    void setLeftVolume(int) override {}
    void setRightVolume(int) override {}

private:
    SoundBuffer buffers_ = 0;
};

// A bot's machine: its own identity, so that many bots share one computer.
class BotSystem final : public System {
public:
    explicit BotSystem(std::string identity) : identity_(std::move(identity)) {}
    std::string hostName() override { return "sanguo-bot"; }
    std::string ipAddress() override { return "127.0.0.1"; }
    std::string diskIdentity() override { return identity_; }
    std::string dateTimeText() override { return dateTime; }
    void setClipboard(const std::string&) override {}
    void openAddress(const std::string&) override {}
    void httpGet(int, const std::string&) override {}
    std::string dateTime = "-";

private:
    std::string identity_;
};

// config.ini kept in memory: a bot remembers no server address between runs.
class BotSettings final : public Settings {
public:
    std::string read(const std::string& s, const std::string& k) override {
        auto it = values_.find(s + "/" + k);
        return it == values_.end() ? std::string() : it->second;
    }
    void write(const std::string& s, const std::string& k, const std::string& v) override { values_[s + "/" + k] = v; }
    std::string readPlayerSetting(const std::string& s, const std::string& k) override { return read("own:" + s, k); }
    void writePlayerSetting(const std::string& s, const std::string& k, const std::string& v) override {
        write("own:" + s, k, v);
    }

private:
    std::map<std::string, std::string> values_;
};

struct BotSetup {
    std::string nickname;
    std::string password;  // the bot's access password; empty: a new game, a password set after it
    std::string address;   // the server as typed in the address box: "host" or "host:port"
    bool challenge = false;  // also challenge free players
    std::uint32_t seed = 1;
    std::string startedAt = "-";  // the date and time for the record's connection line
};

// What a bot counts of its evening.
struct BotTally {
    int battles = 0;            // battles begun
    int engagementsWon = 0;
    int engagementsLost = 0;
    int relaysReceived = 0;     // battle messages the server passed on to it
    int challengesSent = 0;
    int unexpectedCloses = 0;   // the server cut a bot that still had an army and was not stopping
    int newGames = 0;           // games begun again after losing every general
    int logins = 0;             // logins completed (the first general received or the army restored)
};

// The pauses before a bot calls a server that went away again, in seconds:
// the first, and the longest it grows to (doubling each time).
inline constexpr int kFirstReconnectPause = 2;
inline constexpr int kLongestReconnectPause = 30;

class BotPlayer final : private client::QuestionView {
public:
    using LogLine = std::function<void(const std::string& line)>;
    // newPassword gives the password a new bot sets; passwordSaved is told once the server confirmed it.
    BotPlayer(BotSetup setup, Link& link, Clock& clock, LogLine log,
              std::function<std::string()> newPassword, std::function<void(const std::string&)> passwordSaved);

    // The first step: a new game, or the continued game of a bot that holds a password.
    void start();
    void onConnected();
    void onMessage(std::string_view message);
    void onClosed();
    void onTick();
    // From now on: no challenge sent or accepted; a battle is left at the first chance.
    void stop();

    // Stopping and out of battle, or out of the game (cut, or no login). A bot that loses every
    // general starts a new game under its name, unless it is stopping.
    bool finished() const;
    // In a battle (or holding a challenge); a bot whose last general is lost is out of the
    // game, and of its battle, though its record still says 1 until the session ends.
    bool inBattle() const { return session_->localPlayer().mode == 1 && !session_->gameLost(); }
    bool closed() const { return closed_; }
    const std::string& nickname() const { return setup_.nickname; }
    const std::string& password() const { return setup_.password; }
    const client::GameClient& session() const { return *session_; }
    const BotDisplay& display() const { return display_; }
    const BotTally& tally() const { return tally_; }

private:
    // A question waits for the bot's turn: it is answered after the session's handler returned.
    void showQuestion(const Question&) override {}
    std::unique_ptr<client::GameClient> newSession();
    // A new program run: a new session, nothing of the old one's turn left.
    void freshSession();
    void startAgain();
    // The server went away (or is not back yet): the next call after a longer pause.
    void waitToReconnect();
    void reconnect();
    void act();
    bool answerQuestion();
    bool battleStep();
    bool retreat(const std::string& why);
    bool lobbyStep();
    bool askPassword();
    bool challengeStep();
    void tellEvents();

    void enter(int item);
    void key(client::Control control, client::KeyCode code, bool ctrl = false);
    int tick() const { return session_->tickCount(); }

    BotSetup setup_;
    Link& link_;
    LogLine log_;
    std::function<std::string()> newPassword_;
    std::function<void(const std::string&)> passwordSaved_;

    BotDisplay display_;
    client::QuestionQueue questions_{*this};
    std::vector<client::GameEvent> events_;  // told by the session, not yet looked at
    SilentSound sound_;
    BotSystem system_;
    BotSettings settings_;
    SeededRandom gameRandom_;
    SeededRandom choices_;
    Clock& clock_;
    std::unique_ptr<client::GameClient> session_;

    BotTally tally_;
    bool stopping_ = false;
    bool closed_ = false;
    bool gaveUp_ = false;        // its name is taken, or it cannot log in
    bool continuing_ = false;    // logging in to a continued game
    bool wasLoggedIn_ = false;
    bool connected_ = false;     // the session's connection was made
    bool reconnecting_ = false;  // its server went away; back once logged in again
    int reconnectPause_ = 0;     // seconds of the last pause before calling again
    int reconnectIn_ = -1;       // ticks left until it calls again; -1: not waiting
    int lastMode_ = 0;
    std::string pendingPassword_;  // asked of the server, not yet confirmed
    bool passwordAsked_ = false;
    int retreatTick_ = -1;  // one retreat asked per tick
    bool retreatTold_ = false;
    int retreatAt_ = -1;    // the tick of a retreat decided on, -1 none

    // The challenge under way: the player list asked for, then the challenge sent.
    enum class Challenge { none, listAsked, sent } challenge_ = Challenge::none;
    int challengeSince_ = 0;
    int listsSeen_ = 0;
    int nextChallengeTick_ = 0;
};

}  // namespace sanguo::bot
