// Two players at their terminals: sanguo-tty in script mode against the real
// sanguo-server on a free loopback port.

#include <gtest/gtest.h>

#include <algorithm>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "harness.h"
#include "players.h"
#include "tty_process.h"

namespace e2e {
namespace {

std::string address(const ServerProcess& server) { return "127.0.0.1:" + std::to_string(server.port()); }

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A player at a terminal with a folder of his own.
struct Seat {
    TempFolder folder;
    std::optional<std::string> identity;  // none: this computer's own
    std::unique_ptr<TtyPlayer> tty;

    explicit Seat(std::optional<std::string> id) : identity(std::move(id)) { start(); }
    void start() { tty = std::make_unique<TtyPlayer>(folder.path(), identity); }
    TtyPlayer& operator*() { return *tty; }
    TtyPlayer* operator->() { return tty.get(); }
};

// A new game with a nickname that is free, up to the first general.
void join(Seat& seat, const ServerProcess& server, std::string_view nickname, std::string typed = {}) {
    if (typed.empty()) typed = address(server);
    seat->send({"menu 新游戏", "type " + std::string(nickname), "type " + typed});
    ASSERT_TRUE(seat->waitFor("连接服务器成功！")) << seat->output() << seat->errors();
    ASSERT_TRUE(seat->waitFor("按TAB键可回到武将列表。"));
}

// What one key prints up to the sound that ends it.
std::string shown(TtyPlayer& tty, std::string_view key, std::string_view endingSound) {
    const std::size_t from = tty.output().size();
    tty.send({key});
    EXPECT_TRUE(tty.waitFor(endingSound)) << key << "\n" << tty.output().substr(from);
    const std::string& all = tty.output();
    const std::size_t end = all.find(endingSound, from);
    return all.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

TEST(TtyRoads, NewPlayerRefusedNicknamesTakenNameFirstGeneralAndThePlayerList) {
    ServerProcess server;
    Seat a("DISK-A 0001");
    // One byte, a "_", twelve bytes: each brings the box back; five Chinese characters fit.
    a->send({"menu 新游戏", "type a", "type 张_三", "type 一二三四五六", "type 赵云子龙甲"});
    for (int ask = 0; ask < 4; ++ask) {
        ASSERT_TRUE(a->waitFor("【输入昵称】请先给自己取一个昵称（2-10字节，禁用字符‘_’）")) << ask << a->output();
    }
    ASSERT_TRUE(a->waitFor("【输入地址】请输入服务器IP地址"));
    EXPECT_EQ(a->outputSinceWait().find("输入昵称"), std::string::npos);
    a->send({"type " + address(server)});
    ASSERT_TRUE(a->waitFor("♪ linkok"));
    // The text first, then the list it introduces.
    ASSERT_TRUE(a->waitFor("连接服务器成功！\n现在开始招揽你的三国Zorv人物吧！\n"));
    ASSERT_TRUE(a->waitFor("共有1名将领，黄金500两，按空格查看信息，按回车键进行操作\n1、")) << a->output();
    EXPECT_NE(readFile(a.folder.path() / "config.ini").find("[sanguo]\nserver=" + address(server) + "\n"),
              std::string::npos);

    // The same name from another computer: "12name", and now a "_" is let through.
    Seat b("DISK-B 0002");
    b->send({"menu 新游戏", "type 赵云子龙甲", "type " + address(server)});
    ASSERT_TRUE(b->waitFor("【输入昵称】此昵称已被其他玩家使用，请重新取名（2-10字节）")) << b->output();
    b->send({"type 马_超"});
    ASSERT_TRUE(b->waitFor("连接服务器成功！")) << b->output();

    a->send({"F1"});
    ASSERT_TRUE(a->waitFor("当前战场上共有2位玩家，请选择一位，按空格键查看信息，按回车键挑战对方！\n赵云子龙甲\n马_超\n"))
        << a->output();
    EXPECT_TRUE(a->waitFor("♪ list"));
    // The arrows walk the list and say the item they reach; Tab says where the focus went.
    a->send({"Down", "Down", "Down", "Up", "Tab", "Tab"});
    EXPECT_TRUE(a->waitFor("赵云子龙甲\n马_超\n马_超\n赵云子龙甲\n→ 显示编辑框\n→ 选择列表框：赵云子龙甲\n"))
        << a->output();
}

TEST(TtyRoads, ChallengeRefusedThenAcceptedStartsTheBattleOnBothSidesAndAGeneralGoesOut) {
    ServerProcess server;
    Seat a("DISK-A"), b("DISK-B");
    join(a, server, "刘备");
    join(b, server, "曹操");

    a->send({"F1", "wait 当前战场上共有2位玩家", "Down", "Down", "Enter"});
    ASSERT_TRUE(a->waitFor("曹操\n♪ challenge")) << a->output();
    ASSERT_TRUE(b->waitFor("♪ challenge\n【挑战】有一位名叫刘备的玩家向你发起挑战，是否接受？\n[确定] [取消]\n"))
        << b->output();
    b->send({"cancel"});
    ASSERT_TRUE(a->waitFor("对方拒绝了你的挑战。")) << a->output();

    // The refusal took the focus to the text box: back to the list, and again.
    a->send({"Tab", "Enter"});
    ASSERT_TRUE(a->waitFor("→ 选择列表框：曹操\n♪ challenge"));
    ASSERT_TRUE(b->waitFor("【挑战】有一位名叫刘备的玩家向你发起挑战，是否接受？")) << b->output();
    b->send({"ok"});
    ASSERT_TRUE(a->waitFor("开始战斗！")) << a->output();
    ASSERT_TRUE(b->waitFor("开始战斗！")) << b->output();
    ASSERT_TRUE(a->waitFor("按回车键出战！\n1、"));
    ASSERT_TRUE(a->waitFor("♫ battle"));

    // A sends his general into the field; B hears him arrive.
    a->send({"Down", "Enter"});
    ASSERT_TRUE(a->waitFor("出战！\n现在就等对方派将吧！")) << a->output();
    ASSERT_TRUE(b->waitFor("♪ challenge\n♪ p")) << b->output();
    EXPECT_TRUE(b->waitFor("_shout\n"));
}

TEST(TtyRoads, CampActionsRefuseWhatIsNotNeededAndRecruitingCostsFiftyTaels) {
    ServerProcess server;
    Seat a("DISK-A");
    join(a, server, "孙权");
    a->send({"F2", "Down", "Enter"});
    ASSERT_TRUE(a->waitFor("黄金500两，你要让")) << a->output();
    ASSERT_TRUE(a->waitFor("做什么？\n1. 招贤纳士（50两黄金）\n2. 治疗伤势（20两黄金）\n3. 招兵买马（20两黄金）\n返回\n"));
    // A new general is whole: treating and enlisting are refused and cost nothing.
    a->send({"Down", "Down", "Enter", "Down", "Enter"});
    ASSERT_TRUE(a->waitFor("2. 治疗伤势（20两黄金）\n♪ ban\n3. 招兵买马（20两黄金）\n♪ ban\n")) << a->output();
    a->send({"Home", "Down", "Enter"});
    ASSERT_TRUE(a->waitFor("黄金450两，你要让")) << a->output();
    // The battlefield answers with a general or with the reason there is none.
    const std::string answers[] = {"归入你的帐下听令！", "你一无所获！", "可是对方拒绝加入。", "没能容下他。"};
    bool answered = false;
    for (int i = 0; i < 50 && !answered; ++i) {
        for (const std::string& text : answers) answered = answered || a->outputSinceWait().find(text) != std::string::npos;
        if (!answered) a->waitFor("\x01", Millis(100));
    }
    EXPECT_TRUE(answered) << a->output();
}

TEST(TtyRoads, TruceHidingAndNormalCycleAsOthersSeeIt) {
    ServerProcess server;
    Seat a("DISK-A"), b("DISK-B");
    join(a, server, "刘备");
    join(b, server, "曹操");

    a->send({"Esc", "Esc"});
    // The second Esc came too soon.
    ASSERT_TRUE(a->waitFor("♪ inbusy\n你高挂免战牌，现在可以安心专注于内政了。\n\n♪ busy\n")) << a->output();

    // A's mode reaches the battlefield on A's connection; B asks a moment later.
    b->send({"sleep 500", "F1", "wait 当前战场上共有2位玩家", "Down", "Enter"});
    ASSERT_TRUE(b->waitFor("当前战场上共有2位玩家，请选择一位，按空格键查看信息，按回车键挑战对方！\n刘备_免战\n曹操\n"))
        << b->output();
    ASSERT_TRUE(b->waitFor("对方已经挂起免战牌，无法向他发起挑战。\n\n♪ ban")) << b->output();

    a->send({"sleep 2100", "Esc"});
    ASSERT_TRUE(a->waitFor("♪ hidden\n你的军队退到了深山密林之中，现在别人找不到你了。\n", Millis(8000))) << a->output();
    b->send({"sleep 2100", "F1"});
    ASSERT_TRUE(b->waitFor("当前战场上共有1位玩家，请选择一位，按空格键查看信息，按回车键挑战对方！\n曹操\n\n", Millis(8000)))
        << b->output();

    a->send({"sleep 2100", "Esc"});
    ASSERT_TRUE(a->waitFor("♪ norm\n你的军队恢复了常态，现在可以接受别人的挑战了。\n", Millis(8000))) << a->output();
    b->send({"sleep 2100", "F1"});
    ASSERT_TRUE(b->waitFor("当前战场上共有2位玩家，请选择一位，按空格键查看信息，按回车键挑战对方！\n刘备\n曹操\n", Millis(8000)))
        << b->output();
}

TEST(TtyRoads, AnOperatorsNoticeAndTheNewsPagedWithPgUpCtrlHomeAndCtrlEnd) {
    ServerProcess server;
    Seat a("DISK-A");
    join(a, server, "刘备");
    server.command("notice 2");
    ASSERT_TRUE(a->waitFor("Zorv昭告：")) << a->output();
    ASSERT_TRUE(a->waitFor("♪ notice"));
    // Five more players come and go: thirteen lines of news in all.
    for (int i = 1; i <= 5; ++i) {
        Player p = join(server, "过客" + std::to_string(i), "DISK-P" + std::to_string(i));
        leave(server, p);
    }
    const std::string joined = "刘备加入了本次三国Zorv大战！";
    // The newest ten lines end with the last to leave; the page before them holds the joining.
    const std::string newest = shown(*a, "F4", "♪ message");
    EXPECT_NE(newest.find("过客5离开了战场。\n"), std::string::npos) << newest;
    EXPECT_EQ(newest.find(joined), std::string::npos) << newest;
    a->send({"sleep 2100"});
    const std::string older = shown(*a, "PgUp", "♪ message");
    EXPECT_NE(older.find(joined), std::string::npos) << older;
    EXPECT_EQ(older.find("过客5"), std::string::npos) << older;
    a->send({"sleep 2100"});
    const std::string first = shown(*a, "Ctrl+Home", "♪ message");  // the oldest ten, from the first line
    EXPECT_EQ(first.rfind("三国Zorv战场建立成功！", 0), 0u) << first;
    EXPECT_NE(first.find(joined), std::string::npos) << first;
    a->send({"sleep 2100"});
    EXPECT_EQ(shown(*a, "Ctrl+End", "♪ message"), newest);
}

TEST(TtyRoads, RecordAndARecordRequestAnsweredByTheOtherPlayer) {
    ServerProcess server;
    Seat a("DISK-A"), b("DISK-B");
    join(a, server, "刘备");
    join(b, server, "曹操");

    const std::string record = shown(*a, "F3", "♪ check");
    EXPECT_NE(record.find("刘备总共得分0，黄金500两。"), std::string::npos) << record;
    EXPECT_NE(record.find("本次连线时间："), std::string::npos) << record;

    b->send({"F1", "wait 当前战场上共有2位玩家", "Down", "sleep 2100", "Space"});
    ASSERT_TRUE(b->waitFor("刘备\n")) << b->output();
    // A busy machine may run the clock late, the request pause still up: Space again after "busy".
    for (int again = 0; again < 3 && b->waitFor("♪ busy", Millis(500)); ++again) b->send({"sleep 1100", "Space"});
    ASSERT_TRUE(b->waitFor("刘备总共得分0，黄金500两。", Millis(8000))) << b->output();
    ASSERT_TRUE(b->waitFor("帐下共有1名将士：")) << b->output();
    EXPECT_TRUE(b->waitFor("♪ message"));
}

// The lines of a generals list after its header, without their numbers, sorted.
std::vector<std::string> generalLines(const std::string& list) {
    std::vector<std::string> lines;
    std::size_t at = list.find('\n');
    while (at != std::string::npos) {
        const std::size_t next = list.find('\n', at + 1);
        std::string line = list.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        if (const std::size_t mark = line.find("、"); mark != std::string::npos) line = line.substr(mark);
        if (!line.empty()) lines.push_back(line);
        at = next;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Without --identity each copy sends this computer's own identity, the keyed
// hash of its disk: the same text every time, so the battlefield, comparing it
// as it always has, takes the second copy's new game for the same computer's.
TEST(TtyRoads, TwoCopiesOnOneComputerAreOneComputerToTheBattlefield) {
    ServerProcess server;
    Seat first(std::nullopt);
    join(first, server, "甲");
    Seat second(std::nullopt);
    second->send({"menu 新游戏", "type 乙", "type " + address(server)});
    ASSERT_TRUE(second->waitFor("您已连线此服务器，不能再连了！")) << second->output();
    Seat other("DISK-OTHER");
    join(other, server, "丙");
}

TEST(TtyRoads, PasswordThenAContinuedGameOnARestartedProgramGetsTheSameArmyBack) {
    ServerProcess server;
    Seat a("DISK-A");
    join(a, server, "孙权");
    // Recruit once (the battlefield keeps the gold paid), then set a password.
    a->send({"F2", "Down", "Enter", "Down", "Enter"});
    ASSERT_TRUE(a->waitFor("黄金450两，你要让")) << a->output();
    a->send({"sleep 2100", "menu 设置密码", "type abc", "type abc", "type abcd", "type abce", "type abcd", "type abcd"});
    for (int ask = 0; ask < 3; ++ask) {
        ASSERT_TRUE(a->waitFor("【设置密码】请输入密码（4-10个字符）", Millis(8000))) << ask << a->output();
        ASSERT_TRUE(a->waitFor("【确认密码】请再次输入密码："));
    }
    ASSERT_TRUE(a->waitFor("> ****\n\n密码设置成功！")) << a->output();
    a->send({"sleep 2100", "F2"});
    ASSERT_TRUE(a->waitFor("按回车键进行操作\n", Millis(8000)));
    ASSERT_TRUE(a->waitFor("\n\n"));
    const std::string all = a->output();
    const std::size_t start = all.rfind("共有");
    const std::string army = all.substr(start, all.find("\n\n", start) - start);
    ASSERT_NE(army.find("黄金450两"), std::string::npos) << army;

    a->send({"quit"});
    ASSERT_EQ(a->waitForExit(), 0) << a->errors();

    a.start();
    a->send({"menu 继续游戏"});
    ASSERT_TRUE(a->waitFor("【输入地址】请输入服务器IP地址\n> " + address(server))) << a->output();  // from config.ini
    a->send({"ok", "wait 输入上次所用的昵称", "type 孙权"});
    ASSERT_TRUE(a->waitFor("【输入昵称】输入上次所用的昵称：")) << a->output();
    ASSERT_TRUE(a->waitFor("【密码】输入密码：（如没有设置过则直接回车")) << a->output();
    a->send({"type abcd"});
    ASSERT_TRUE(a->waitFor("♪ continue")) << a->output() << a->errors();
    // The continued game lists the same army, in roster order rather than in the order the
    // generals came.
    ASSERT_TRUE(a->waitFor(army.substr(0, army.find('\n')))) << a->output();
    ASSERT_TRUE(a->waitFor("\n\n")) << a->output();
    const std::string back = a->output().substr(a->output().rfind(army.substr(0, army.find('\n'))));
    EXPECT_EQ(generalLines(back.substr(0, back.find("\n\n"))), generalLines(army)) << back;
}

TEST(TtyRoads, TheServerGoingAwayIsHeardAndTheNextRequestSaysTheConnectionFailed) {
    ServerProcess server;
    Seat a("DISK-A");
    join(a, server, "刘备");
    EXPECT_EQ(server.stop(SIGTERM), 0);
    ASSERT_TRUE(a->waitFor("♪ offline")) << a->output();
    a->send({"F1"});
    ASSERT_TRUE(a->waitFor("非常抱歉，连接服务器失败，请检查网络，如需重新游戏，请重启游戏后点击继续游戏。\n\n♪ offline"))
        << a->output();
}

// Nothing listens at the address: the failure is said at once, and the player can try
// again where a battlefield is.
TEST(TtyRoads, AConnectWhereNothingListensSaysTheConnectionFailed) {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof loopback;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&loopback), &length), 0);
    ::close(probe);  // the port is free: nothing listens there

    Seat a("DISK-A");
    a->send({"menu 新游戏", "type 刘备", "type 127.0.0.1:" + std::to_string(ntohs(loopback.sin_port))});
    ASSERT_TRUE(a->waitFor("非常抱歉，连接服务器失败，请检查网络，如需重新游戏，请重启游戏后点击继续游戏。\n\n♪ offline",
                           Millis(3000)))
        << a->output();
    ServerProcess server;
    a->send({"menu 新游戏", "type " + address(server)});
    ASSERT_TRUE(a->waitFor("连接服务器成功！")) << a->output();
}

TEST(TtyRoads, AnIpv6AddressInBracketsWithItsPort) {
    const int probe = ::socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 loopback{};
    loopback.sin6_family = AF_INET6;
    loopback.sin6_addr = in6addr_loopback;
    const bool ipv6 = probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) == 0;
    if (probe >= 0) ::close(probe);
    if (!ipv6) GTEST_SKIP() << "this machine has no IPv6 loopback";

    ServerProcess server;
    Seat a("DISK-A");
    join(a, server, "诸葛亮", "[::1]:" + std::to_string(server.port()));
    EXPECT_NE(readFile(a.folder.path() / "config.ini").find("server=[::1]:" + std::to_string(server.port())),
              std::string::npos);
    EXPECT_TRUE(server.waitForLog("login accepted: [::1]:"));
}

TEST(TtyScript, LinesNotUnderstoodAreSkippedQuittingEndsAtOnceTheEndOfInputQuitsAFailedWaitExitsWithThree) {
    TempFolder folder;
    {
        TtyPlayer tty(folder.path(), "DISK-S");
        tty.send({"jump", "menu 不存在的菜单", "type 没有输入框", "Alt+H", "Esc", "?", "F5", "menu 退出游戏", "Alt+F"});
        EXPECT_EQ(tty.waitForExit(), 0) << tty.errors();
        EXPECT_NE(tty.errors().find("line 1: not understood: jump"), std::string::npos) << tty.errors();
        EXPECT_NE(tty.errors().find("line 2: no menu item contains \"不存在的菜单\""), std::string::npos);
        EXPECT_NE(tty.errors().find("line 3: no input box is open"), std::string::npos);
        // The Help menu read out as numbered lines, then closed; the keys of the view.
        EXPECT_NE(tty.output().find("【帮助(H)】\n1. 操作说明(O)\n"), std::string::npos) << tty.output();
        EXPECT_NE(tty.output().find("5. Velmora网首页(L)  F12\n"), std::string::npos) << tty.output();
        EXPECT_NE(tty.output().find("（菜单已关闭）"), std::string::npos);
        EXPECT_NE(tty.output().find("【按键】"), std::string::npos);
        EXPECT_EQ(tty.output().find("【文件(F)】"), std::string::npos);  // nothing after 退出游戏
    }
    {
        TtyPlayer tty(folder.path(), "DISK-S");
        tty.send({"F5"});
        tty.closeInput();  // the end of input ends the program
        EXPECT_EQ(tty.waitForExit(), 0) << tty.errors();
    }
    {
        // The short telling of sounds is asked with =short; no other value is taken.
        TtyPlayer brief(folder.path(), "DISK-S", {"--show-sounds=short"});
        brief.send({"quit"});
        EXPECT_EQ(brief.waitForExit(), 0) << brief.errors();
        TtyPlayer loud(folder.path(), "DISK-S", {"--show-sounds=loud"});
        EXPECT_EQ(loud.waitForExit(), 2);
        EXPECT_NE(loud.errors().find("--show-sounds takes no value, or =short"), std::string::npos) << loud.errors();
    }
    TtyPlayer tty(folder.path(), "DISK-S");
    tty.send({"wait 这句话不会出现"});
    EXPECT_EQ(tty.waitForExit(Millis(25000)), 3);
    EXPECT_NE(tty.errors().find("waited 20 s for \"这句话不会出现\""), std::string::npos) << tty.errors();
}

// The player's sound levels outlive the program: set in one run, they are back in the next.
TEST(TtyLevels, TheEffectsLevelAndTheMuteComeBackAfterARestart) {
    TempFolder folder;
    {
        TtyPlayer tty(folder.path(), "DISK-L");
        tty.send({"Shift+F11", "Shift+F11", "Shift+F9", "quit"});
        EXPECT_EQ(tty.waitForExit(), 0) << tty.errors();
        EXPECT_NE(tty.output().find("音效音量：80。"), std::string::npos) << tty.output();
    }
    {
        TtyPlayer tty(folder.path(), "DISK-L");
        tty.send({"Shift+F10", "quit"});
        EXPECT_EQ(tty.waitForExit(), 0) << tty.errors();
        EXPECT_NE(tty.output().find("音效音量：90（全部静音中）。"), std::string::npos) << tty.output();
    }
}

}  // namespace
}  // namespace e2e
