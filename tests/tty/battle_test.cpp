// A whole battle at two terminals: sanguo-tty in script mode, each with a fixed
// seed, against the real sanguo-server. A retreat first; then both generals go
// out and fight, round after round, until one falls or is taken; the server
// books the loss, lets the beaten player go, and afterwards holds the winner's
// generals and gold exactly as the winner's own program does.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <thread>

#include "data/roster.h"
#include "harness.h"
#include "players.h"
#include "protocol/fields.h"
#include "tty_process.h"

namespace e2e {
namespace {

std::string address(const ServerProcess& server) { return "127.0.0.1:" + std::to_string(server.port()); }

struct Seat {
    TempFolder folder;
    std::unique_ptr<TtyPlayer> tty;
    Seat(const std::string& identity, const std::string& seed)
        : tty(std::make_unique<TtyPlayer>(folder.path(), identity,
                                          std::vector<std::string>{"--seed", seed, "--show-sounds"})) {}
    TtyPlayer* operator->() { return tty.get(); }
};

void join(Seat& seat, const ServerProcess& server, std::string_view nickname) {
    seat->send({"menu 新游戏", "type " + std::string(nickname), "type " + address(server)});
    ASSERT_TRUE(seat->waitFor("连接服务器成功！")) << seat->output() << seat->errors();
    ASSERT_TRUE(seat->waitFor("按TAB键可回到武将列表。"));
}

// Waits until one of the texts has been printed after `from`; its index, or -1 after the limit.
int firstOf(TtyPlayer& tty, std::size_t from, const std::vector<std::string>& texts, Millis limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const std::string& out = tty.output();
        std::size_t best = std::string::npos;
        int which = -1;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::size_t at = out.find(texts[i], from);
            if (at < best) best = at, which = static_cast<int>(i);
        }
        if (which >= 0 || std::chrono::steady_clock::now() >= deadline) return which;
        std::this_thread::sleep_for(Millis(20));
    }
}

// Chooses the last skill of the list the general may use: End, then up until one is taken.
bool chooseSkill(TtyPlayer& tty) {
    std::size_t from = tty.output().size();
    tty.send({"End", "Enter"});
    for (int tries = 0; tries < 12; ++tries) {
        const int got = firstOf(tty, from, {"使出了一招", "_impatient"}, kWait);
        if (got != 1) return got == 0;
        from = tty.output().find("_impatient", from) + 1;
        tty.send({"Up", "Enter"});
    }
    return false;
}

// The round's summary as printed: from its first line to "人。".
std::string summaryAfter(const std::string& out, std::size_t from) {
    const std::size_t end = out.find("回合结束，", from);
    if (end == std::string::npos) return {};
    const std::size_t start = out.rfind("\n", out.rfind("一招", end)) + 1;
    return out.substr(start, out.find("人。", end) + 3 - start);
}

TEST(TtyBattle, ARetreatThenRoundsUntilAGeneralIsLostAndTheServerAgrees) {
    ServerProcess server;
    Seat a("DISK-A", "7"), b("DISK-B", "8");
    join(a, server, "刘备");
    join(b, server, "曹操");

    // The first battle: 刘备 sends his general out, then retreats and pays for it.
    a->send({"F1", "wait 当前战场上共有2位玩家", "Down", "Down", "Enter"});
    ASSERT_TRUE(b->waitFor("【挑战】有一位名叫刘备的玩家向你发起挑战，是否接受？")) << b->output();
    b->send({"ok"});
    ASSERT_TRUE(a->waitFor("开始战斗！")) << a->output();
    ASSERT_TRUE(b->waitFor("开始战斗！"));
    a->send({"Down", "Enter"});
    ASSERT_TRUE(a->waitFor("出战！\n现在就等对方派将吧！")) << a->output();
    a->send({"Esc"});
    ASSERT_TRUE(a->waitFor("【是否撤军】现在才打了0仗，如果撤军，将被扣罚黄金300两，确定要撤军吗？\n[确定] [取消]"))
        << a->output();
    a->send({"ok"});
    ASSERT_TRUE(a->waitFor("刘备不敌对方，战败撤军。刘备决心重整旗鼓，报仇血恨！\n\n♪ lose")) << a->output();
    ASSERT_TRUE(b->waitFor("对方大败而归，曹操赢得了本次战役的胜利！\n\n♪ win")) << b->output();

    // The second battle, 曹操 challenging.
    b->send({"F1", "wait 当前战场上共有2位玩家", "Down", "Enter"});
    ASSERT_TRUE(a->waitFor("【挑战】有一位名叫曹操的玩家向你发起挑战，是否接受？")) << a->output() << b->output();
    a->send({"ok"});
    ASSERT_TRUE(a->waitFor("开始战斗！"));
    ASSERT_TRUE(b->waitFor("开始战斗！"));
    a->send({"Down", "Enter"});
    b->send({"Down", "Enter"});
    ASSERT_TRUE(a->waitFor("♪ arrangeskills")) << a->output();
    ASSERT_TRUE(b->waitFor("♪ arrangeskills")) << b->output();

    const std::regex firstLine("^(.+)一招(.+)对(.+)一招(.+)！");
    int rounds = 0;
    int end = -1;  // 0: 刘备 lost, 1: 曹操 lost
    while (end < 0 && rounds < 45) {
        const std::size_t fromA = a->output().size(), fromB = b->output().size();
        ASSERT_TRUE(chooseSkill(*a.tty)) << a->output().substr(fromA);
        ASSERT_TRUE(chooseSkill(*b.tty)) << b->output().substr(fromB);
        ASSERT_EQ(firstOf(*a.tty, fromA, {"回合结束，"}, kWait), 0) << a->output().substr(fromA);
        ASSERT_EQ(firstOf(*b.tty, fromB, {"回合结束，"}, kWait), 0) << b->output().substr(fromB);
        ++rounds;
        // Both summaries tell the same exchange, each from its own side.
        const std::string sa = summaryAfter(a->output(), fromA), sb = summaryAfter(b->output(), fromB);
        std::smatch ma, mb;
        ASSERT_TRUE(std::regex_search(sa, ma, firstLine)) << sa;
        ASSERT_TRUE(std::regex_search(sb, mb, firstLine)) << sb;
        EXPECT_EQ(ma[1], mb[3]);
        EXPECT_EQ(ma[2], mb[4]);
        EXPECT_EQ(ma[3], mb[1]);
        EXPECT_EQ(ma[4], mb[2]);
        EXPECT_FALSE(sa.find("损兵折将") != std::string::npos && sb.find("损兵折将") != std::string::npos)
            << sa << "\n" << sb;
        EXPECT_NE(sa.find("第" + std::to_string(rounds) + "回合结束"), std::string::npos) << sa;
        EXPECT_NE(sb.find("第" + std::to_string(rounds) + "回合结束"), std::string::npos) << sb;
        // The playback, step by step on the panned buffers, up to the next turn or the end.
        EXPECT_EQ(firstOf(*a.tty, fromA, {"♪ 0 near hey "}, kWait), 0);
        const int nextA = firstOf(*a.tty, fromA, {"♪ turnbegin", "战斗失败！", "敌军大败！"}, Millis(15000));
        const int nextB = firstOf(*b.tty, fromB, {"♪ turnbegin", "战斗失败！", "敌军大败！"}, Millis(15000));
        ASSERT_GE(nextA, 0) << a->output().substr(fromA);
        ASSERT_GE(nextB, 0) << b->output().substr(fromB);
        if (nextA == 1 || nextB == 2) end = 0;
        if (nextB == 1 || nextA == 2) end = 1;
        if (end < 0) {
            ASSERT_EQ(nextA, 0);
            ASSERT_EQ(nextB, 0);
        }
    }
    ASSERT_GE(end, 0) << "no general lost in " << rounds << " rounds";
    Seat& loser = end == 0 ? a : b;
    Seat& winner = end == 0 ? b : a;
    const std::string winnerName = end == 0 ? "曹操" : "刘备";
    // The loss is booked by the server ("1201") before the loser tells it; the loser had
    // no other general, so the game is over for him and the server lets him go.
    ASSERT_TRUE(loser->waitFor("战斗失败！")) << loser->output();
    ASSERT_TRUE(loser->waitFor("非常不幸，你已经是孤家寡人了！")) << loser->output();
    ASSERT_TRUE(winner->waitFor("敌军大败！")) << winner->output();
    ASSERT_TRUE(winner->waitFor("很抱歉，对方断线了！")) << winner->output();

    // What the winner holds now, as his own generals list tells it.
    winner->send({"F2"});
    ASSERT_TRUE(winner->waitFor("名将领，黄金")) << winner->output();
    ASSERT_TRUE(winner->waitFor("♪ list")) << winner->output();  // the whole list is out
    const std::string listed = winner->output().substr(winner->output().rfind("共有"));
    std::smatch head;
    ASSERT_TRUE(std::regex_search(listed, head, std::regex("共有(\\d+)名将领，黄金(\\d+)两")));
    const int count = std::stoi(head[1]);
    const long gold = std::stol(head[2]);
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
        std::smatch item;
        ASSERT_TRUE(std::regex_search(listed, item, std::regex("\n" + std::to_string(i) + "、([^，]+)，HP")));
        names.push_back(item[1]);
    }
    winner->send({"quit"});
    EXPECT_EQ(winner->waitForExit(), 0);

    // The server's copy: the winner's game continued from another program.
    Client c(server.port());
    ASSERT_EQ(c.receive(), "01");
    c.send(loginMessage("02", "DISK-C"));
    const long long number = numberAfter(c.receive(), "1704");
    ASSERT_GT(number, 0);
    c.send("22" + gbk(sanguo::fieldS10(winnerName)) + gbk(sanguo::fieldS10("")) + n6(number));
    std::optional<std::string> army = c.receive();
    ASSERT_TRUE(army && army->rfind("1706", 0) == 0) << (army ? utf8(*army) : "nothing");
    EXPECT_EQ(std::stol(army->substr(4, 8)), gold);
    const std::vector<sanguo::GameObject> roster = sanguo::buildGeneralRoster();
    std::vector<std::string> owned;
    for (std::size_t at = 20; at + 12 <= army->size(); at += 12)
        owned.push_back(roster[static_cast<std::size_t>(std::stoi(army->substr(at, 3)) - 1)].name());
    std::sort(owned.begin(), owned.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(owned, names);
}

}  // namespace
}  // namespace e2e
