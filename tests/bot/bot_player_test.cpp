// A practice opponent against a scripted server: what it sends for what it is told.
#include <gtest/gtest.h>

#include "../fakes/player_ports.h"
#include "bot/bot_player.h"
#include "data/roster.h"
#include "protocol/gbk.h"

using namespace sanguo;
using namespace sanguo::bot;
using sanguo::client::testing::RecordingClock;
using sanguo::client::testing::RecordingLink;

namespace {

BotSetup setup(std::string password = {}, bool challenge = false) {
    BotSetup s;
    s.nickname = "练1人机";
    s.password = std::move(password);
    s.address = "127.0.0.1:5000";
    s.challenge = challenge;
    s.seed = 11;
    return s;
}

struct Seat {
    RecordingLink link;
    RecordingClock clock;
    std::vector<std::string> lines, saved;
    BotPlayer bot;

    explicit Seat(BotSetup s)
        : bot(std::move(s), link, clock, [this](const std::string& l) { lines.push_back(l); },
              [] { return std::string("pw123456"); }, [this](const std::string& p) { saved.push_back(p); }) {}

    void receive(const std::string& utf8) { bot.onMessage(toGbkLossy(utf8)); }
    std::string last() const { return link.sent.empty() ? std::string() : link.sent.back(); }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) bot.onTick();
    }
    bool logged(std::string_view text) const {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    // A new game up to the first general (roster number 5) and the password confirmed.
    void newGame() {
        bot.start();
        bot.onConnected();
        receive("01");
        receive("1704     7");
        receive("17035");
        receive("11密码设置成功！");
        link.sent.clear();
    }
    // A continued game with this army; what the bot sends from then on is kept.
    void continued(int gold, const std::string& army) {
        bot.start();
        bot.onConnected();
        receive("01");
        receive("1704     7");
        link.sent.clear();
        char head[32];
        std::snprintf(head, sizeof head, "1706%8d%8d", gold, 0);
        receive(head + army);
    }
};

std::string armyItem(int roster, int stamina, int troops) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%3d%3d%5d\t", roster, stamina, troops);
    return buf;
}

const GameObject& rosterGeneral(int number) {
    static const std::vector<GameObject> roster = buildGeneralRoster();
    return roster[static_cast<size_t>(number - 1)];
}

TEST(BotPlayer, NewGameRegistersItsNicknameThenSetsAPasswordAndKeepsItOnceConfirmed) {
    Seat s(setup());
    s.bot.start();
    ASSERT_EQ(s.link.connects.size(), 1u);
    EXPECT_EQ(s.link.connects[0].first, "127.0.0.1:5000");
    s.bot.onConnected();
    s.receive("01");
    ASSERT_EQ(s.link.sent.size(), 1u);
    EXPECT_EQ(s.link.sent[0].substr(0, 4), "0101");  // a new game
    s.receive("1704     7");
    EXPECT_EQ(s.last(), "15练1人机");
    s.receive("17035");
    EXPECT_EQ(s.last(), "21     701pw123456");
    EXPECT_TRUE(s.saved.empty());
    s.receive("11密码设置成功！");
    EXPECT_EQ(s.saved, std::vector<std::string>{"pw123456"});
    EXPECT_EQ(s.bot.password(), "pw123456");
    EXPECT_TRUE(s.logged("logged in as player 7: 1 generals, gold 500, score 0"));
}

TEST(BotPlayer, ContinuedGameGivesNicknameAndPasswordAndANewGameWhenRefused) {
    {
        Seat s(setup("secret1"));
        const GameObject& g = rosterGeneral(5);
        s.continued(120, armyItem(5, g.maxStamina(), g.maxTroops() * 100));
        EXPECT_EQ(s.bot.session().myGenerals().size(), 1u);
        EXPECT_EQ(s.bot.session().localPlayer().gold, 120);
    }
    Seat s(setup("secret1"));
    s.bot.start();
    s.bot.onConnected();
    s.receive("01");
    EXPECT_EQ(s.last().substr(0, 4), "0102");  // a continued game
    s.receive("1704     7");
    EXPECT_EQ(s.last(), "22   练1人机   secret1     7");
    // The server no longer knows the game: a box, the connection closed, and a new game.
    s.receive("00登录失败");
    s.bot.onClosed();
    EXPECT_FALSE(s.bot.finished());
    ASSERT_EQ(s.link.connects.size(), 2u);
    s.bot.onConnected();
    s.receive("01");
    EXPECT_EQ(s.last().substr(0, 4), "0101");
    EXPECT_EQ(s.bot.tally().unexpectedCloses, 0);
}

TEST(BotPlayer, OutOfGeneralsItLeavesTheGameAndBeginsANewOneUnderItsName) {
    Seat s(setup("secret1"));
    s.continued(100, "");  // an army the server no longer holds
    s.ticks(1);
    EXPECT_EQ(s.last(), "24     7");
    s.bot.onClosed();
    EXPECT_EQ(s.bot.tally().unexpectedCloses, 0);
    EXPECT_EQ(s.bot.tally().newGames, 1);
    ASSERT_EQ(s.link.connects.size(), 2u);
    s.bot.onConnected();
    s.receive("01");
    EXPECT_EQ(s.last().substr(0, 4), "0101");
    // Told to stop now, it still carries the new game as far as its kept password, which the
    // next run needs to continue it.
    s.bot.stop();
    EXPECT_FALSE(s.bot.finished());
    s.receive("1704    12");
    EXPECT_EQ(s.last(), "15练1人机");
    s.receive("17035");
    EXPECT_EQ(s.last(), "21    1201pw123456");  // a new password for the new game
    EXPECT_FALSE(s.bot.finished());
    s.receive("11密码设置成功！");
    EXPECT_TRUE(s.bot.finished());
}

TEST(BotPlayer, AServerGoneIsCalledAgainAfterPausesThatGrowToTheLongest) {
    Seat s(setup("secret1"));
    s.continued(0, armyItem(5, rosterGeneral(5).maxStamina(), 100));
    s.bot.onClosed();  // the server went away
    EXPECT_EQ(s.bot.tally().unexpectedCloses, 1);
    // Nobody answers at first: each call fails, and the next waits twice as long.
    for (const int pause : {2, 4, 8, 16, 30, 30}) {
        const size_t calls = s.link.connects.size();
        s.ticks(pause - 1);
        EXPECT_EQ(s.link.connects.size(), calls) << "called before its pause of " << pause << " s";
        s.ticks(1);
        ASSERT_EQ(s.link.connects.size(), calls + 1) << "not called after its pause of " << pause << " s";
        EXPECT_EQ(s.link.connects.back().first, "127.0.0.1:5000");
        s.bot.onClosed();  // refused
    }
    // The server is back: the bot continues its game with its password.
    s.ticks(30);
    s.bot.onConnected();
    s.receive("01");
    EXPECT_EQ(s.last().substr(0, 4), "0102");
    s.receive("1704     7");
    EXPECT_EQ(s.last(), "22   练1人机   secret1     7");
    s.receive("1706       0       0" + armyItem(5, rosterGeneral(5).maxStamina(), 100));
    EXPECT_EQ(s.bot.tally().logins, 2);
    EXPECT_EQ(s.bot.tally().newGames, 0);
    // Stopping, it calls no more.
    s.bot.onClosed();
    s.bot.stop();
    const size_t calls = s.link.connects.size();
    s.ticks(40);
    EXPECT_EQ(s.link.connects.size(), calls);
    EXPECT_TRUE(s.bot.finished());
}

TEST(BotPlayer, AcceptsEveryChallengeWhileFreeAndNoneWhenStopping) {
    Seat s(setup());
    s.newGame();
    s.receive("16曹操");
    EXPECT_EQ(s.last(), "18曹操");
    s.bot.stop();
    EXPECT_TRUE(s.bot.finished());
    s.receive("16曹操");
    EXPECT_EQ(s.last(), "1411     7曹操");
}

TEST(BotPlayer, DeclinesAChallengeWithEveryGeneralWorn) {
    Seat s(setup("secret1"));
    s.continued(0, armyItem(5, 5, 100));
    s.receive("16曹操");
    EXPECT_EQ(s.last(), "1411     7曹操");
}

TEST(BotPlayer, ChallengesAFreePlayerFromTheList) {
    Seat s(setup("secret1", true));
    std::string army;
    for (int g : {5, 7}) army += armyItem(g, rosterGeneral(g).maxStamina(), rosterGeneral(g).maxTroops() * 100);
    s.continued(0, army);
    EXPECT_EQ(s.last(), "14list");
    // Not itself, not a player under truce.
    s.receive("13练1人机\t7\t张飞_免战\t8\t曹操\t9\t");
    EXPECT_EQ(s.last(), "16曹操");
    EXPECT_EQ(s.bot.tally().challengesSent, 1);
    // Not free while its own challenge awaits an answer.
    s.receive("16张辽");
    EXPECT_EQ(s.last(), "1411     7张辽");
    s.receive("11对方拒绝了你的挑战。");
    EXPECT_TRUE(s.logged("challenge not taken"));
    s.receive("16张辽");
    EXPECT_EQ(s.last(), "18张辽");
}

TEST(BotPlayer, CampTreatsTheWoundedAndEnlistsWithItsGold) {
    Seat s(setup("secret1"));
    const GameObject& g = rosterGeneral(5);
    s.continued(100, armyItem(5, 10, 100));
    // Treated at once; enlisted when the request pause is over.
    ASSERT_FALSE(s.link.sent.empty());
    char treated[64];
    std::snprintf(treated, sizeof treated, "21     703  5%3d%5d%8d", g.maxStamina(), 100, 80);
    EXPECT_EQ(s.link.sent[0], treated);
    s.ticks(2);
    char enlisted[64];
    std::snprintf(enlisted, sizeof enlisted, "21     703  5%3d%5d%8d", g.maxStamina(), g.maxTroops() * 100, 60);
    EXPECT_EQ(s.last(), enlisted);
}

TEST(BotPlayer, ABattleSendsTheFittestGeneralIntoTheField) {
    Seat s(setup("secret1"));
    s.continued(0, armyItem(5, 10, 100) + armyItem(7, rosterGeneral(7).maxStamina(), 100));
    s.receive("1705     9曹操");
    EXPECT_TRUE(s.bot.inBattle());
    EXPECT_EQ(s.bot.tally().battles, 1);
    EXPECT_EQ(s.last(), "19     7     9067");
    EXPECT_TRUE(s.logged("battle begins against 曹操"));
}

}  // namespace
