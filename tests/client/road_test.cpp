// Two players' programs and a battlefield server in one process, their
// messages carried by queues: the roads of a new player and of a challenge.

#include <gtest/gtest.h>

#include "battlefield_in_memory.h"

using namespace sanguo;
using namespace sanguo::client;
using namespace sanguo::client::testing;

namespace {

TEST(Road, ANewPlayerJoinsAndOwnsHisFirstGeneral) {
    Battlefield b;
    Player& p = b.add("10.0.0.1:5000");
    b.newGame(p, "刘备");
    ASSERT_EQ(p.h.client.myGenerals().size(), 1u);
    const int rosterNumber = p.h.client.myGenerals()[0].number();
    EXPECT_EQ(b.server.state().general(rosterNumber).owner(), p.h.client.localPlayer().playerNumber);
    EXPECT_EQ(p.h.display.text.rfind("连接服务器成功！", 0), 0u);
    EXPECT_EQ(p.h.client.listView(), generalsView);
    EXPECT_TRUE(p.h.client.loggedIn());
}

TEST(Road, AChallengeAcceptedStartsTheBattleOnBothSides) {
    Battlefield b;
    Player& a = b.add("10.0.0.1:5000");
    Player& c = b.add("10.0.0.2:5000");
    b.newGame(a, "刘备");
    b.newGame(c, "曹操");
    a.h.client.onCommand(Command::playerList);
    b.pump();
    ASSERT_EQ(a.h.client.listView(), playersView);
    int target = 0;
    for (size_t i = 0; i < a.h.display.items.size(); ++i)
        if (a.h.display.items[i].text == "曹操") target = static_cast<int>(i) + 1;
    ASSERT_GT(target, 0);
    a.h.onItem(target);
    b.pump();
    ASSERT_EQ(c.h.lastQuestion().text, "有一位名叫刘备的玩家向你发起挑战，是否接受？");
    c.h.answer(Button::ok);
    b.pump();
    for (Player* p : {&a, &c}) {
        EXPECT_EQ(p->h.client.localPlayer().mode, 1);
        EXPECT_EQ(p->h.display.header.substr(p->h.display.header.size() - std::string("按回车键出战！").size()),
                  "按回车键出战！");
        EXPECT_EQ(p->h.music.track, "battle");
    }
    EXPECT_EQ(a.h.client.localPlayer().opponentNickname, "曹操");
    EXPECT_EQ(c.h.client.localPlayer().opponentNumber, a.h.client.localPlayer().playerNumber);

    // The challenger sends his general out; the other side hears it arrive.
    a.h.onItem(1);
    b.pump();
    EXPECT_EQ(c.h.client.battle().enemyGeneral.number(), a.h.client.myGenerals()[0].number());
    EXPECT_EQ(c.h.client.battle().enemyGeneral.name(), a.h.client.myGenerals()[0].name());
}

TEST(Road, ARefusedChallengeIsToldToTheChallenger) {
    Battlefield b;
    Player& a = b.add("10.0.0.1:5000");
    Player& c = b.add("10.0.0.2:5000");
    b.newGame(a, "刘备");
    b.newGame(c, "曹操");
    a.h.client.onCommand(Command::playerList);
    b.pump();
    for (size_t i = 0; i < a.h.display.items.size(); ++i)
        if (a.h.display.items[i].text == "曹操") a.h.onItem(static_cast<int>(i) + 1);
    b.pump();
    c.h.answer(Button::cancel);
    b.pump();
    EXPECT_EQ(a.h.display.text, "对方拒绝了你的挑战。");
    EXPECT_EQ(a.h.lastSound(), "message");
    EXPECT_EQ(a.h.client.localPlayer().mode, 0);
}

TEST(Road, RecordRequestAndAnswerBetweenTwoPlayers) {
    Battlefield b;
    Player& a = b.add("10.0.0.1:5000");
    Player& c = b.add("10.0.0.2:5000");
    b.newGame(a, "刘备");
    b.newGame(c, "曹操");
    a.h.client.onCommand(Command::playerList);
    b.pump();
    a.h.ticks(2);  // the pause after the list request runs out
    for (size_t i = 0; i < a.h.display.items.size(); ++i)
        if (a.h.display.items[i].text == "曹操") a.h.onItem(static_cast<int>(i) + 1, KeyCode::space);
    b.pump();
    EXPECT_EQ(a.h.display.text.rfind("曹操总共得分0，黄金500两。", 0), 0u);
    EXPECT_EQ(a.h.lastSound(), "message");
}

}  // namespace

namespace {

TEST(Road, AProtectedGameIsContinuedFromAnotherProgram) {
    Battlefield b;
    Player& first = b.add("10.0.0.1:5000");
    b.newGame(first, "刘备");
    first.h.client.onCommand(Command::setPassword);
    first.h.answer(Button::ok, "zorv2026");
    first.h.answer(Button::ok, "zorv2026");
    b.pump();
    EXPECT_EQ(first.h.display.text, "密码设置成功！");
    const int general = first.h.client.myGenerals()[0].number();
    b.server.onClientDisconnected(first.connection);
    first.closed = true;

    Player& again = b.add("10.0.0.1:5001");
    again.h.system.disk = first.h.system.disk;
    again.h.client.onStart();
    again.h.client.onCommand(Command::continueGame);
    again.h.answer(Button::ok, "127.0.0.1");
    b.pump();
    again.h.answer(Button::ok, "刘备");
    again.h.answer(Button::ok, "zorv2026");
    b.pump();
    ASSERT_EQ(again.h.client.myGenerals().size(), 1u);
    EXPECT_EQ(again.h.client.myGenerals()[0].number(), general);
    EXPECT_EQ(again.h.client.localPlayer().gold, 500);
    EXPECT_EQ(again.h.lastSound(), "continue");
    EXPECT_EQ(again.h.client.localPlayer().nickname, "刘备");
}

}  // namespace
