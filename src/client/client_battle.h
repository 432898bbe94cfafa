#pragma once
// The battle on the player's side: the battle state, the skill list, the
// round's playback, and the battle's entry points. GameClient routes here
// every key, message and tick that belongs to a battle (mode 1, the views 5
// to 7, the relayed sub-messages "06" to "09", "1201", "12off").
//
// The rules themselves are the functions of src/battle (docs/battle.md says
// which one is called at each moment); this class is the flow between them:
// who waits for whom, the time limits on the game clock, the texts, sounds
// and messages, and the playback of each round through the Sound port.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/background_music.h"
#include "audio/sound_tables.h"
#include "battle/battle_state.h"
#include "battle/outcome.h"
#include "battle/playback.h"
#include "battle/round_driver.h"
#include "client/game_event.h"
#include "client/list_view.h"
#include "data/game_object.h"
#include "data/player_record.h"
#include "ports/clock.h"
#include "ports/display.h"
#include "ports/random.h"
#include "ports/sound.h"

namespace sanguo::client {

// The part of the player's session that only the session has, as the battle uses it:
// 选择列表框 and its views, the game clock's count, the connection, the texts and sounds
// of the session, and its questions. GameClient is it.
class BattleHost {
public:
    virtual int tickCount() const = 0;
    virtual int listView() const = 0;
    virtual void setListView(int view) = 0;
    virtual void fillList(int view, const std::string& header, std::vector<ListItem> items) = 0;
    // 选择列表框 goes empty and still, its view `view`.
    virtual void emptyList(int view) = 0;
    virtual void showGeneralsView() = 0;
    virtual void show(const std::string& text, Caret caret) = 0;
    virtual void play(const std::string& name) = 0;
    virtual void playVoice(const GameObject& general, std::string_view ending) = 0;
    // Sends one message; a failure is reported to the player and false returned.
    virtual bool sendOrReport(const std::string& message) = 0;
    virtual bool send(const std::string& message) = 0;
    virtual bool linkClosed() const = 0;
    virtual bool gameLost() const = 0;
    // The last general is lost: the clock stops and "24" takes the player out of the game.
    virtual void leaveGame() = 0;
    // The retreat question; its answer comes back as ClientBattle::retreatAnswered.
    virtual void askRetreat(const std::string& question) = 0;
    // What happened, for a listener that is not a person.
    virtual void tell(GameEvent event) = 0;

protected:
    ~BattleHost() = default;
};

// What the battle is handed of the player's session: the ports it acts through, the
// music, the player's record and generals (the battle's rules change them), the
// roster, the special skills (loading the sound tables stores their sound slots in
// them), and the session's own part.
struct BattleSession {
    Display& display;
    Clock& clock;
    Sound& sound;
    Random& random;
    BackgroundMusic& music;
    PlayerRecord& player;
    std::vector<GameObject>& myGenerals;
    const std::vector<GameObject>& generalRoster;
    std::vector<GameObject>& specialSkillTable;
    BattleHost& host;
};

// What of a round's playback is told: every operation, or only the sounds
// played (a playing sound moved across the field is left out).
enum class PlaybackTelling { everyOperation, soundsPlayed };

// The battle's time limits, in ticks of the game clock.
inline constexpr int kHeartbeatAfter = 25;  // the warning sound while the player does not choose
inline constexpr int kAutomaticAfter = 30;  // the first skill or the first general is chosen for him
inline constexpr int kSilenceAfter = 45;    // the opponent (or the server's confirmation) is taken as gone
inline constexpr int kPlaybackPeriodMs = 80;
inline constexpr int kBattlePeriodMs = 1000;

class ClientBattle {
public:
    explicit ClientBattle(BattleSession session);
    ClientBattle(const ClientBattle&) = delete;
    ClientBattle& operator=(const ClientBattle&) = delete;

    BattleState state;
    // The four battle objects and the skill list, by their names in the game.
    GameObject& myGeneral = state.myGeneral;
    GameObject& enemyGeneral = state.enemyGeneral;
    GameObject& mySkill = state.mySkill;
    GameObject& enemySkill = state.enemySkill;
    std::vector<GameObject>& battleSkills = state.battleSkills;

    // Start-up: the six sound tables of the playback.
    void loadSounds();
    // The six tables as loaded (the sound check plays from them).
    const SoundTables& soundTables() const { return soundTables_; }
    // Each operation of the playback as a line ("♪ 38 near impact 12 at -400"),
    // for a front end that tells the player (or a test) what the scene plays.
    void tellPlayback(std::function<void(const std::string&)> tell,
                      PlaybackTelling what = PlaybackTelling::everyOperation) {
        tell_ = std::move(tell);
        telling_ = what;
    }
    // The text of one operation of the playback at a step (or a word for the step).
    static std::string describe(const std::string& step, const SoundOp& op);

    // "1705": the opponent accepted or was accepted.
    void startBattle(int opponentNumber, const std::string& opponentNickname);
    // Enter on general s of the generals view in battle.
    void dispatchGeneral(int index);
    // Relay "06": the opponent's general is in the field.
    void onEnemyDispatched(int rosterNumber);

    // Both generals are in the field: skill arrangement, first round, combat music.
    void beginEngagement();
    // Enter on skill s of the skill choice.
    void chooseSkill(int index);
    // Space on skill s of the skill choice: its description.
    void describeSkill(int index);
    // Relay "07": the opponent's skill for this round.
    void onEnemySkill(int tableKind, int skillNumber, int attack);
    // Relay "08": the opponent lost his general.
    void onEngagementResult(int result);
    // Relay "09": the opponent retreated with this much gold left.
    void onOpponentRetreated(int gold);
    // "1201": the server booked the engagement this player lost.
    void onEngagementConfirmed(int result);
    // "12off": the opponent is gone.
    void onOpponentGone();
    // Esc during the playback / in the generals or end view.
    void requestFlight();
    void retreat();
    // The answer to the retreat question: OK retreats if the battle is still on.
    void retreatAnswered(bool ok);
    // The battle's steps of the game clock, before and after the request
    // pause is lowered (time limits, playback).
    void tickBeforePause();
    void tickAfterPause();

    // The loss this client reported with "08" and whose confirmation it awaits.
    std::optional<int> reportedLoss() const { return reportedLoss_; }
    // An opponent's choice that came before the local turn began.
    bool choiceHeld() const { return heldChoice_.has_value(); }

private:
    struct Choice {
        int tableKind = 0;
        int skill = 0;
        int attack = 0;
    };

    int elapsed() const;
    void startWait(int periodMs);
    void showSkillChoice();
    void takeEnemyChoice(const Choice& choice);
    void resolve();
    void playStep(int step);
    void endOfRound();
    // Either end of an engagement, once its rule has been applied.
    void endEngagement(const EngagementEnd& end);
    bool autoDispatch();
    // The loss this client reported is taken as booked (no confirmation came).
    void settleReportedLoss();
    void onCrossedResult(int result);
    void leave(bool opponentGone);
    void endView();
    void show(const std::string& text) { session_.host.show(text, Caret::start); }
    void playAll(const std::vector<std::string>& sounds);
    void clearRound();

    BattleSession session_;
    std::vector<GameObject> skillTable_;
    RoundDriver rounds_;
    SoundTables soundTables_;
    std::vector<SoundOp> schedule_;
    int lastStep_ = -1;  // the last playback step carried out
    std::optional<Choice> heldChoice_;
    std::optional<int> reportedLoss_;
    // The opponent's general taken while this side's own loss awaited its confirmation: told after it.
    std::string crossedCaptive_;
    // The opponent lost his general too while this side's loss awaited its confirmation; his next
    // general may come before that confirmation and is taken after it.
    bool enemyDown_ = false;
    std::optional<int> heldDispatch_;
    std::function<void(const std::string&)> tell_;
    PlaybackTelling telling_ = PlaybackTelling::everyOperation;
};

}  // namespace sanguo::client
