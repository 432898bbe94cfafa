// The battlefield as players see it through the real sanguo-server: the roads
// of a new and a returning player, challenges, the relay and its bookkeeping,
// desertion, news and notices, and the refusals of login.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "data/roster.h"
#include "harness.h"
#include "players.h"
#include "protocol/fields.h"
#include "protocol/framing.h"

namespace e2e {
namespace {

const std::vector<sanguo::GameObject>& roster() {
    static const std::vector<sanguo::GameObject> generals = sanguo::buildGeneralRoster();
    return generals;
}
const sanguo::GameObject& general(int number) { return roster().at(static_cast<size_t>(number - 1)); }

const std::string kCrLf = "\r\n";

std::string firstNewsLine(std::string_view address) {
    return std::string(kTitle) + "战场建立成功！\r\n服务器地址：\r\n" + std::string(address);
}

// "1706" + gold (N8) + score (N8) + the generals' items, from (roster number, stamina, troops).
std::string continuedGame(long long gold, long long score, std::vector<std::array<int, 3>> generals) {
    std::sort(generals.begin(), generals.end());
    std::string text = "1706" + sanguo::padNumber(gold, 8) + sanguo::padNumber(score, 8);
    for (const auto& g : generals) {
        text += sanguo::padNumber(g[0], 3) + sanguo::padNumber(g[1], 3) + sanguo::padNumber(g[2], 5) + "\t";
    }
    return text;
}

// A returning player: login as "continue", then "22" with nickname and password.
struct Return {
    std::unique_ptr<Client> client;
    int number = 0;
    std::optional<std::string> reply;
};
Return comeBack(ServerProcess& server, Wire wire, std::string_view nickname, std::string_view password,
                std::string_view diskId) {
    Return r;
    r.client = std::make_unique<Client>(server.port(), wire);
    EXPECT_EQ(r.client->receive(), "01");
    r.client->send(loginMessage("02", diskId));
    r.number = static_cast<int>(numberAfter(r.client->receive(), "1704"));
    r.client->send("22" + gbk(sanguo::padText(nickname, 10) + sanguo::padText(password, 10)) + n6(r.number));
    r.reply = r.client->receive();
    return r;
}

// Waits until the server has handled everything the player sent so far (a
// report without an answer), by asking for something that is answered.
void settle(Player& p) {
    p->send("1412" "0");
    EXPECT_TRUE(p->receive().has_value());
}

class Battlefield : public OnBothWires {};
E2E_ON_BOTH_WIRES(Battlefield);

TEST_P(Battlefield, RoadOfANewPlayer) {
    ServerProcess server({"--address", "203.0.113.7"});
    Player zhang = join(server, wire(), "张飞迷", "disk-zhang");
    EXPECT_EQ(zhang.number, 1);
    EXPECT_TRUE(server.waitForLog("login accepted: " + zhang->name()));
    EXPECT_TRUE(server.waitForLog("registration: " + zhang->name()));

    // A second player wanting the same name hears "12name" and may try again.
    Client other(server.port(), wire());
    ASSERT_EQ(other.receive(), "01");
    other.send(loginMessage("01", "disk-other"));
    EXPECT_EQ(other.receive(), "1704" "2");
    other.send("15" + gbk("张飞迷"));
    EXPECT_EQ(other.receive(), "12name");
    other.send("15" + gbk("Li"));
    const long long second = numberAfter(other.receive(), "1703");
    EXPECT_NE(second, zhang.general);

    EXPECT_EQ(newsPage(zhang, "0"), firstNewsLine("203.0.113.7") + kCrLf +
                                        "张飞迷加入了本次三国Zorv大战！" + kCrLf +
                                        "张飞迷招到了" + general(zhang.general).name() + "。" + kCrLf +
                                        "Li加入了本次三国Zorv大战！" + kCrLf +
                                        "Li招到了" + general(static_cast<int>(second)).name() + "。" + kCrLf);
}

TEST_P(Battlefield, ContinuedLoginMovesTheRecordToANewNumberWithItsGenerals) {
    ServerProcess server;
    Player guan = join(server, wire(), "关羽迷", "disk-guan");
    Player bob = join(server, wire(), "Bob", "disk-bob");
    guan->send("21" + n6(guan.number) + "01" + "secret7");
    EXPECT_EQ(guan->receive(), "11" + gbk("密码设置成功！"));

    // Bob wins Guan's general in battle, then reports his own general's state.
    startBattle(guan, bob);
    guan->send(relayMessage(guan.number, bob.number, "06", std::to_string(guan.general)));
    EXPECT_EQ(bob->receive(), forwarded(guan.number, "06", std::to_string(guan.general)));
    guan->send(relayMessage(guan.number, bob.number, "08", std::to_string(guan.general)));
    EXPECT_EQ(guan->receive(), "1201" + std::to_string(guan.general));
    EXPECT_EQ(bob->receive(), forwarded(guan.number, "08", std::to_string(guan.general)));
    bob->send("21" + n6(bob.number) + "02" + sanguo::padNumber(bob.general, 3) + sanguo::padNumber(55, 3) +
              sanguo::padNumber(1200, 5) + sanguo::padNumber(777, 8) + sanguo::padNumber(42, 8));
    guan->send(relayMessage(guan.number, bob.number, "09", "450"));
    EXPECT_EQ(bob->receive(), forwarded(guan.number, "09", "450"));

    leave(server, bob);
    leave(server, guan);

    // Bob returns: a new number, his gold and score, both generals in roster order.
    Return bobAgain = comeBack(server, wire(), "Bob", "", "disk-bob");
    EXPECT_EQ(bobAgain.number, 3);
    EXPECT_EQ(bobAgain.reply, continuedGame(777, 42, {{bob.general, 55, 1200}, {guan.general, 1, 0}}));
    EXPECT_TRUE(server.waitForLog("login accepted: " + bobAgain.client->name()));

    // Guan: the wrong password closes the connection, the right one brings back his gold.
    Return wrong = comeBack(server, wire(), "关羽迷", "secret8", "disk-guan");
    EXPECT_EQ(wrong.reply, "11" + gbk("密码错误，请重新尝试连接！"));
    EXPECT_TRUE(wrong.client->waitClosed());
    Return guanAgain = comeBack(server, wire(), "关羽迷", "secret7", "disk-guan");
    EXPECT_EQ(guanAgain.reply, continuedGame(450, 0, {}));

    // A nickname that is online cannot be taken back.
    Return twice = comeBack(server, wire(), "Bob", "", "disk-x");
    EXPECT_EQ(twice.reply, "11" + gbk("没有找到这个昵称，或者此昵称已经被人占用！请重新尝试连接。"));
    EXPECT_TRUE(twice.client->waitClosed());

    // The old numbers are blank now (and may be taken again): only the new ones are listed, in
    // registry order.
    std::map<int, std::string> listed{{bobAgain.number, "Bob"}, {guanAgain.number, "关羽迷"}};
    std::string items;
    for (const auto& [number, name] : listed) items += gbk(name) + "\t" + std::to_string(number) + "\t";
    bobAgain.client->send("14list");
    EXPECT_EQ(bobAgain.client->receive(), "13" + items);
    bobAgain.client->send("1412" "0");
    const std::string page = utf8(bobAgain.client->receive().value_or(""));
    EXPECT_NE(page.find("Bob再次回到了战场！\r\n关羽迷再次回到了战场！\r\n"), std::string::npos) << page;
    EXPECT_EQ(server.log().find("secret7"), std::string::npos) << "a password reached the log";
}

TEST_P(Battlefield, ChallengesRefusalsAndTheTruceList) {
    ServerProcess server;
    Player a = join(server, wire(), "Ann", "disk-a");
    Player b = join(server, wire(), "Ben", "disk-b");
    Player c = join(server, wire(), "曹操迷", "disk-c");
    Player d = join(server, wire(), "Dan", "disk-d");
    c->send("21" + n6(c.number) + "04" + "2");  // truce
    d->send("21" + n6(d.number) + "04" + "3");  // hidden
    settle(c);
    settle(d);

    a->send("14list");
    EXPECT_EQ(a->receive(), "13" + gbk("Ann\t1\tBen\t2\t曹操迷_免战\t3\t"));
    a->send("16" + gbk("曹操迷"));
    EXPECT_EQ(a->receive(), "1202" "2");
    a->send("16" + gbk("Nobody"));
    EXPECT_EQ(a->receive(), "00" + gbk("没有找到对方！"));

    // While Ben thinks about Ann's challenge, nobody else may challenge him.
    a->send("16" + gbk("Ben"));
    EXPECT_EQ(b->receive(), "16" + gbk("Ann"));
    d->send("16" + gbk("Ben"));
    EXPECT_EQ(d->receive(), "1202" "1");
    b->send("1411" + n6(b.number) + gbk("Ann"));
    EXPECT_EQ(a->receive(), "11" + gbk("对方拒绝了你的挑战。"));

    // The second challenge is accepted: "1705" on both sides, and the two leave the list.
    startBattle(a, b);
    d->send("14list");
    EXPECT_EQ(d->receive(), "13" + gbk("曹操迷_免战\t3\tDan\t4\t"));  // Dan's challenge made him free again
    EXPECT_NE(newsPage(d, "0").find("Ann对Ben之战开始！"), std::string::npos);

    leave(server, c);
    d->send("16" + gbk("曹操迷"));
    EXPECT_EQ(d->receive(), "11" + gbk("对方已经离开战场。"));
}

TEST_P(Battlefield, RelayWithItsBookkeeping) {
    ServerProcess server;
    Player a = join(server, wire(), "Ann", "disk-a");
    Player b = join(server, wire(), "Ben", "disk-b");
    Player c = join(server, wire(), "Cai", "disk-c");
    startBattle(a, b);

    // Sending generals and skills: forwarded byte for byte with the sender's field.
    a->send(relayMessage(a.number, b.number, "06", std::to_string(a.general)));
    EXPECT_EQ(b->receive(), forwarded(a.number, "06", std::to_string(a.general)));
    b->send(relayMessage(b.number, a.number, "06", std::to_string(b.general)));
    EXPECT_EQ(a->receive(), forwarded(b.number, "06", std::to_string(b.general)));
    a->send(relayMessage(a.number, b.number, "07", "2  5120"));
    EXPECT_EQ(b->receive(), forwarded(a.number, "07", "2  5120"));
    b->send(relayMessage(b.number, a.number, "07", "1 12-35"));
    EXPECT_EQ(a->receive(), forwarded(b.number, "07", "1 12-35"));

    // Battle messages go only to the opponent; a record request to anybody,
    // and its answer only to the one who asked.
    a->send(relayMessage(a.number, c.number, "07", "1  1100"));
    EXPECT_TRUE(c->quiet(a.client.get()));
    a->send(relayMessage(a.number, c.number, "01"));
    EXPECT_EQ(c->receive(), forwarded(a.number, "01"));
    c->send(relayMessage(c.number, b.number, "04", gbk("Cai的战绩")));
    EXPECT_TRUE(b->quiet(c.client.get()));
    c->send(relayMessage(c.number, a.number, "04", gbk("Cai的战绩")));
    EXPECT_EQ(a->receive(), forwarded(c.number, "04", gbk("Cai的战绩")));

    // Ben's general falls: "1201" with the minus sign, the general is dead for good.
    b->send(relayMessage(b.number, a.number, "08", "-" + std::to_string(b.general)));
    EXPECT_EQ(b->receive(), "1201-" + std::to_string(b.general));
    EXPECT_EQ(a->receive(), forwarded(b.number, "08", "-" + std::to_string(b.general)));
    // A report about a general the sender does not own changes nothing.
    b->send(relayMessage(b.number, a.number, "08", std::to_string(a.general)));
    EXPECT_TRUE(b->quiet());

    // Ben has no general left: "24" tells Ann "12off" and ends Ben's connection.
    b->send("24" + n6(b.number) + n6(a.number));
    EXPECT_EQ(a->receive(), "12off");
    EXPECT_TRUE(b->waitClosed());

    const std::string news = newsPage(a, "0");
    EXPECT_NE(news.find("Ann胜了Ben一阵。" + general(b.general).name() + "阵亡。"), std::string::npos) << news;
    EXPECT_NE(news.find("Ben一败涂地，退出三国Zorv战场 。"), std::string::npos) << news;

    // A retreat ("09") ends the battle on both sides: both are free again.
    startBattle(a, c);
    c->send(relayMessage(c.number, a.number, "09", "350"));
    EXPECT_EQ(a->receive(), forwarded(c.number, "09", "350"));
    a->send("14list");
    EXPECT_EQ(a->receive(), "13" + gbk("Ann\t1\tCai\t3\t"));
    EXPECT_NE(newsPage(a, "0").find("Ann打败了Cai！"), std::string::npos);

    // Relay to a player who went offline: "12off" and the battle state is gone.
    startBattle(a, c);
    leave(server, c);
    a->send(relayMessage(a.number, c.number, "07", "1  1100"));
    EXPECT_EQ(a->receive(), "12off");
    a->send("14list");
    EXPECT_EQ(a->receive(), "13" + gbk("Ann\t1\t"));
}

// Relays written all at once in frames are handled together: each reaches the opponent whole
// and in order, the large ones too; those the server refuses stay out. A framed opponent may
// read nothing for a while. To an unframed one they leave one write each, kept apart, so that
// a reader that reads at once takes each as one read; a busy moment of the test machine may
// still let two run together (the wire's limit), but written back to back they would arrive
// in a few large reads.
TEST_P(Battlefield, RelaysWrittenAtOnceArriveWholeAndInOrder) {
    ServerProcess server;
    Player a = join(server, Wire::Framed, "Ann", "disk-a");
    Player b = join(server, wire(), "Ben", "disk-b");
    startBattle(a, b);
    std::string burst;
    std::vector<std::string> expected;
    for (int k = 0; k < 300; ++k) {
        std::string sub = "07", data = "1" + sanguo::padNumber(1 + k % 36, 3) + std::to_string(k);
        if (k % 30 == 29) {
            sub = "04";  // a record of 60000 bytes
            data = gbk("战绩") + std::string(60000 - 4, static_cast<char>('a' + k % 26));
        }
        const bool refused = k % 50 == 13;  // a skill beyond the table
        if (refused) {
            sub = "07";
            data = "1 99" + std::to_string(k);
        }
        burst += sanguo::frameMessage(relayMessage(a.number, b.number, sub, data));
        if (!refused) expected.push_back(forwarded(a.number, sub, data));
    }
    a->sendRaw(burst);
    ASSERT_TRUE(a->quiet());  // all of it handled
    if (wire() == Wire::Framed) {
        for (size_t k = 0; k < expected.size(); ++k) {
            const std::optional<std::string> m = b->receive();
            ASSERT_TRUE(m) << "relay " << k << " of " << expected.size();
            ASSERT_EQ(*m, expected[k]) << "relay " << k;
        }
    } else {
        std::string all, got;
        for (const std::string& m : expected) all += m;
        std::size_t reads = 0, single = 0;
        while (got.size() < all.size()) {
            const std::optional<std::string> m = b->receive();
            ASSERT_TRUE(m) << got.size() << " of " << all.size() << " bytes";
            single += std::find(expected.begin(), expected.end(), *m) != expected.end() ? 1 : 0;
            ++reads;
            got += *m;
        }
        EXPECT_TRUE(got == all) << "the relays in order, nothing else";
        EXPECT_GT(single, expected.size() / 2) << reads << " reads";
    }
    EXPECT_TRUE(b->quiet());
}

TEST_P(Battlefield, DesertersPayTheirFine) {
    ServerProcess server;
    Player a = join(server, wire(), "Ann", "disk-a");
    Player b = join(server, wire(), "Ben", "disk-b");
    Player c = join(server, wire(), "Cai", "disk-c");

    // Ben leaves a battle before any general came out: 300 taels.
    startBattle(a, b);
    leave(server, b);
    // Cai falls silent after Ann's general came out: Ann reports it with "25",
    // the server drops Cai, and he pays half the worth of Ann's general.
    a->send(relayMessage(a.number, b.number, "09", "500"));  // Ann's side of the old battle
    EXPECT_EQ(a->receive(), "12off");
    startBattle(a, c);
    a->send(relayMessage(a.number, c.number, "06", std::to_string(a.general)));
    EXPECT_EQ(c->receive(), forwarded(a.number, "06", std::to_string(a.general)));
    a->send("25" + n6(a.number) + n6(c.number));
    EXPECT_TRUE(c->waitClosed());
    EXPECT_TRUE(server.waitForLog("disconnect: " + c->name()));

    const sanguo::GameObject& g = general(a.general);
    const int worth = (g.maxStamina() + g.knowledge() + g.maxTroops() + g.force() + g.strategy() +
                       10 * g.skillCount()) / 2;
    Return ben = comeBack(server, wire(), "Ben", "", "disk-b");
    EXPECT_EQ(ben.reply, continuedGame(200, 0, {{b.general, general(b.general).stamina(),
                                                 general(b.general).troops()}}));
    Return cai = comeBack(server, wire(), "Cai", "", "disk-c");
    EXPECT_EQ(cai.reply, continuedGame(500 - std::min(worth, 500), 0,
                                       {{c.general, general(c.general).stamina(), general(c.general).troops()}}));
    // Ann is free again after her report.
    std::map<int, std::string> listed{{a.number, "Ann"}, {ben.number, "Ben"}, {cai.number, "Cai"}};
    std::string items;
    for (const auto& [number, name] : listed) items += name + "\t" + std::to_string(number) + "\t";
    a->send("14list");
    EXPECT_EQ(a->receive(), "13" + items);
}

// Twelve registrations after the first line make 25 news lines.
TEST_P(Battlefield, NewsPagesOfTwentyFiveLines) {
    ServerProcess server({"--max-players", "20", "--address", "198.51.100.20"});
    std::vector<std::string> lines = {firstNewsLine("198.51.100.20")};
    std::vector<Player> players;
    for (int i = 1; i <= 12; ++i) {
        const std::string nick = "P" + std::to_string(i);
        players.push_back(join(server, wire(), nick, "disk-" + nick));
        lines.push_back(nick + "加入了本次三国Zorv大战！");
        lines.push_back(nick + "招到了" + general(players.back().general).name() + "。");
    }
    ASSERT_EQ(lines.size(), 25u);
    auto span = [&](int first, int last) {
        std::string text;
        for (int i = first; i <= last; ++i) text += lines[static_cast<size_t>(i - 1)] + kCrLf;
        return text;
    };
    struct Case {
        const char* page;
        int first, last;
    };
    for (const Case& c : {Case{"0", 16, 25}, Case{"1", 6, 15}, Case{"2", 1, 5}, Case{"3", 1, 1}, Case{"9", 1, 1},
                          Case{"-1", 1, 10}, Case{"-3", 21, 25}, Case{"-4", 25, 25}, Case{"-2", 11, 20}}) {
        EXPECT_EQ(newsPage(players[0], c.page), span(c.first, c.last)) << "page " << c.page;
    }
}

TEST_P(Battlefield, NoticesAndTheirRefusals) {
    ServerProcess server({"--max-players", "20"});
    std::vector<Player> players;
    for (int i = 1; i <= 14; ++i) {
        players.push_back(join(server, wire(), "N" + std::to_string(i), "disk-n" + std::to_string(i)));
    }
    // Logged in but not yet named: gets notices all the same.
    Client unnamed(server.port(), wire());
    ASSERT_EQ(unnamed.receive(), "01");
    unnamed.send(loginMessage("01", "disk-unnamed"));
    EXPECT_EQ(unnamed.receive(), "1704" "15");

    server.command("notice 4");
    EXPECT_TRUE(server.waitForLog("notice 4 refused: 现在还有不少将士未被招收，现在决战为时尚早。"));
    server.command("notice 5");
    EXPECT_TRUE(server.waitForLog("notice 5 refused: 将士尚未被全部招完，现在结束三国Zorv为时尚早。"));
    server.command("notice 1");  // 15 online
    EXPECT_TRUE(server.waitForLog("notice 1 refused: 现在玩家已经不少了，不用再号召了。"));
    EXPECT_TRUE(unnamed.quiet());

    leave(server, players.back());
    players.pop_back();
    server.command("notice 1");  // 14 online
    EXPECT_TRUE(server.waitForLog("notice 1 sent to 14 players"));
    for (auto& p : players) EXPECT_EQ(p->receive(), "26" "1") << p.nickname;
    EXPECT_EQ(unnamed.receive(), "26" "1");

    server.command("notice 3");  // within five ticks of the last one
    EXPECT_TRUE(server.waitForLog("notice 3 not sent: busy"));
    EXPECT_TRUE(players[0]->quiet());
    EXPECT_NE(newsPage(players[0], "0").find(
                  "Zorv昭告：风起云涌，现在这里厥起的强者尚且不多，大家还不快快邀请你的朋友也来加入战团！？"),
              std::string::npos);

    server.command("news");
    EXPECT_TRUE(server.waitForOutput("Zorv昭告：风起云涌"));
}

TEST_P(Battlefield, RefusalsOfLogin) {
    ServerProcess server({"--max-players", "2"});
    struct Case {
        std::string login;
        std::string refusal;
        std::string why;
    };
    const std::vector<Case> cases = {
        {loginMessage("01", "disk-1", "三国Zorx"),
         "您的游戏种类与服务器不匹配，请到Velmora网下载三国Zorv(V1.32！", "wrong game title"},
        {loginMessage("02", "disk-1", kTitle, "(V1.31"),
         "您的游戏版本与服务器不匹配，请下载并安装使用三国Zorv(V1.32！", "wrong version"},
    };
    for (const Case& c : cases) {
        Client client(server.port(), wire());
        ASSERT_EQ(client.receive(), "01");
        client.send(c.login);
        EXPECT_EQ(client.receive(), "00" + gbk(c.refusal));
        EXPECT_TRUE(client.waitClosed());
        EXPECT_TRUE(server.waitForLog("login refused: " + client.name() + " (" + c.why + ")"));
    }

    Player first = join(server, wire(), "One", "disk-1");
    Client again(server.port(), wire());  // the same computer once more, as a new game
    ASSERT_EQ(again.receive(), "01");
    again.send(loginMessage("01", "disk-1"));
    EXPECT_EQ(again.receive(), "00" + gbk("您已连线此服务器，不能再连了！\r\n"
                                          "如果您是以前连接过此服务器，您可以点击‘继续游戏’重连服务器。"));
    EXPECT_TRUE(again.waitClosed());

    Player second = join(server, wire(), "Two", "disk-2");
    Client third(server.port(), wire());
    ASSERT_EQ(third.receive(), "01");
    third.send(loginMessage("01", "disk-3"));
    EXPECT_EQ(third.receive(), "00" + gbk("由于人数已达服务器上限，服务器拒绝您的连接申请。"));
    EXPECT_TRUE(third.waitClosed());

    leave(server, second);
    Player thirdAgain = join(server, wire(), "Three", "disk-3");
    EXPECT_EQ(thirdAgain.number, 3);  // refused logins leave no entry behind
}

}  // namespace
}  // namespace e2e
