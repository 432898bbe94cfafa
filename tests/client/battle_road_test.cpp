// A whole battle between two players' programs through a battlefield server in
// one process, their messages carried by queues and both clocks ticked in step:
// a retreat, then generals sent out, rounds until one general falls or is taken,
// the loss booked by the server, and the owners and gold on the server matching
// both players' own lists.

#include <gtest/gtest.h>

#include <algorithm>

#include "battlefield_in_memory.h"

using namespace sanguo;
using namespace sanguo::client;
using namespace sanguo::client::testing;

namespace {

// The battlefield with both clocks ticked in step.
struct SteppedBattlefield : Battlefield {
    SteppedBattlefield() : Battlefield(11) {}

    Player& add(const std::string& connection) {
        Player& p = Battlefield::add(connection);
        p.h.random.cycle = true;
        return p;
    }

    // One tick of every program still connected, then the messages it caused.
    void tick() {
        for (auto& p : players)
            if (!p->closed) p->h.client.onTick();
        pump();
    }

    void newGame(Player& p, const std::string& nickname) {
        Battlefield::newGame(p, nickname);
        tick();  // the clock has run: the battle's waits have a start
    }

    void challenge(Player& a, Player& c) {
        a.h.ticks(2);  // the request pause
        a.h.client.onCommand(Command::playerList);
        pump();
        for (size_t i = 0; i < a.h.display.items.size(); ++i)
            if (a.h.display.items[i].text == c.me().nickname) a.h.onItem(static_cast<int>(i) + 1);
        pump();
        c.h.answer(Button::ok);
        pump();
    }

    // The server's owners and gold agree with what each player holds.
    void expectServerAgrees(const Player& p) {
        const int number = p.me().playerNumber;
        EXPECT_EQ(server.state().playerRegistry.entry(number).gold, p.me().gold) << p.me().nickname;
        std::vector<int> owned;
        for (const GameObject& g : server.state().generalRoster)
            if (g.owner() == number) owned.push_back(g.number());
        std::vector<int> listed;
        for (const GameObject& g : p.h.client.myGenerals()) listed.push_back(g.number());
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(owned, listed) << p.me().nickname;
    }
};

TEST(BattleRoad, ARetreatThenABattleFoughtToTheLossOfAGeneral) {
    SteppedBattlefield b;
    Player& a = b.add("10.0.0.1:5000");
    Player& c = b.add("10.0.0.2:5000");
    b.newGame(a, "刘备");
    b.newGame(c, "曹操");

    // The first battle: 刘备 sends his general out and thinks better of it.
    b.challenge(a, c);
    ASSERT_EQ(a.me().mode, 1);
    a.h.onItem(1);
    b.pump();
    a.h.key(Control::text, KeyCode::escape);
    a.h.answer(Button::ok);
    b.pump();
    EXPECT_EQ(a.me().gold, 200);
    EXPECT_EQ(c.h.display.text, "对方大败而归，曹操赢得了本次战役的胜利！");
    EXPECT_EQ(a.me().mode, 0);
    EXPECT_EQ(c.me().mode, 0);
    b.expectServerAgrees(a);

    // The second battle, fought to the end.
    b.challenge(c, a);
    ASSERT_EQ(a.me().mode, 1);
    a.h.onItem(1);
    b.pump();
    c.h.onItem(1);
    b.pump();
    ASSERT_EQ(a.h.client.listView(), skillChoiceView);
    ASSERT_EQ(c.h.client.listView(), skillChoiceView);
    const int generalOfA = a.h.client.myGenerals()[0].number();
    const int generalOfC = c.h.client.myGenerals()[0].number();

    int rounds = 0;
    while (a.h.client.listView() == skillChoiceView && c.h.client.listView() == skillChoiceView && rounds < 200) {
        // Each side picks the last skill of its list it may use; the first is always there.
        for (Player* p : {&a, &c}) {
            for (int s = static_cast<int>(p->battle().battleSkills.size()); s >= 1 && p->battle().mySkill.number() == 0;
                 --s)
                p->h.onItem(s);
        }
        b.pump();
        ASSERT_EQ(a.h.client.listView(), roundPlaybackView);
        ASSERT_EQ(c.h.client.listView(), roundPlaybackView);
        ++rounds;
        SCOPED_TRACE("round " + std::to_string(rounds));
        // Both sides saw the same exchange, from opposite ends, and the same round.
        EXPECT_EQ(a.battle().exchangeResult, -c.battle().exchangeResult);
        EXPECT_EQ(a.battle().roundNumber, c.battle().roundNumber);
        // "损兵折将" tells the player his side won the exchange or struck home.
        const bool aHit = a.h.display.text.find("损兵折将") != std::string::npos;
        const bool cHit = c.h.display.text.find("损兵折将") != std::string::npos;
        if (a.battle().exchangeResult == 1) {
            EXPECT_TRUE(aHit && !cHit) << a.h.display.text << c.h.display.text;
        }
        if (c.battle().exchangeResult == 1) {
            EXPECT_TRUE(cHit && !aHit) << a.h.display.text << c.h.display.text;
        }
        for (int t = 0; t < 80; ++t) b.tick();
        // Confirmations arrive in the same pump; a loss never waits here.
        EXPECT_FALSE(a.h.client.battle().reportedLoss());
        EXPECT_FALSE(c.h.client.battle().reportedLoss());
    }
    ASSERT_LT(rounds, 200);
    EXPECT_GE(rounds, 2);

    Player& loser = a.me().defeats + a.me().surrenders > 0 ? a : c;
    Player& winner = &loser == &a ? c : a;
    const int lost = &loser == &a ? generalOfA : generalOfC;
    ASSERT_EQ(loser.me().defeats + loser.me().surrenders, 1) << loser.h.display.text;
    EXPECT_EQ(winner.me().wins, 1);
    EXPECT_TRUE(loser.h.display.text.rfind("战斗失败！", 0) == 0) << loser.h.display.text;
    EXPECT_NE(loser.h.display.text.find("你已经是孤家寡人了"), std::string::npos);
    EXPECT_TRUE(loser.h.client.myGenerals().empty());
    EXPECT_TRUE(loser.closed);  // the server let the last general's owner go
    // Nothing is left to look at: the view menu's items go, the winner keeps his.
    for (Command c : {Command::playerList, Command::generalsList, Command::record, Command::news}) {
        EXPECT_FALSE(loser.h.client.menuState(c).enabled);
        EXPECT_TRUE(winner.h.client.menuState(c).enabled);
    }
    // The winner heard the loss, then the loser's end.
    EXPECT_EQ(winner.me().mode, 0);
    EXPECT_NE(winner.h.display.text.find("敌军大败！"), std::string::npos) << winner.h.display.text;
    EXPECT_TRUE(winner.h.display.text.size() > 0 &&
                winner.h.display.text.rfind("很抱歉，对方断线了！") != std::string::npos);

    b.expectServerAgrees(winner);
    const GameObject& onServer = b.server.state().general(lost);
    if (loser.me().surrenders == 1)
        EXPECT_EQ(onServer.owner(), winner.me().playerNumber);
    else
        EXPECT_LE(onServer.owner(), 0);
    EXPECT_EQ(b.server.checkInvariants(), "");
    for (auto& p : b.players) EXPECT_EQ(p->h.client.checkInvariants(), "");
}

}  // namespace
