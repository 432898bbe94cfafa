// The host's window in the game's terms: the player limit box, the public
// address, the news view and the two closing questions.

#include <gtest/gtest.h>

#include "server/host_window.h"

namespace sanguo::host {
namespace {


TEST(HostWindow, PlayerLimitBoxTakesTwoToHundredAndComesBackOtherwise) {
    const struct {
        const char* typed;
        std::optional<int> limit;
    } cases[] = {{"2", 2}, {"100", 100}, {" 10 ", 10}, {"1", {}}, {"101", {}}, {"0", {}},
                 {"", {}}, {"-5", {}}, {"1e2", {}}, {"99999", {}}};
    for (const auto& c : cases) EXPECT_EQ(readPlayerLimit(c.typed), c.limit) << c.typed;

    const Question first = playerLimitQuestion(1, std::nullopt);
    EXPECT_EQ(first.kind, QuestionKind::inputInteger);
    EXPECT_EQ(first.topic, Topic::playerLimit);
    EXPECT_EQ(first.text, "请输入最多允许的玩家连线数（2-100）：");
    EXPECT_EQ(first.initial, "10");
    const Question change = playerLimitQuestion(2, 37);
    EXPECT_EQ(change.text, "请修改已有服务器的最多允许的玩家连线数（2-100）：");
    EXPECT_EQ(change.initial, "37");
    EXPECT_EQ(change.title, "设置玩家上限");
}

TEST(HostWindow, PublicAddressIsBetweenTheFirstAndLastQuote) {
    const struct {
        const char* page;
        const char* address;
    } cases[] = {{"var ip = '203.0.113.7';", "203.0.113.7"},
                 {"['198.51.100.1'] and 'x'", "198.51.100.1'] and 'x"},
                 {"no quote at all", ""},
                 {"one ' only", ""},
                 {"''", ""}};
    for (const auto& c : cases) EXPECT_EQ(publicAddressFromPage(c.page), c.address) << c.page;
}

TEST(HostWindow, NewsViewListsEveryLineThenTheCounts) {
    ServerState state;
    state.serverInfo.newsLog = {"三国Zorv战场建立成功！", "甲加入了本次三国Zorv大战！"};
    state.generalRoster.resize(3);
    state.generalRoster[0].setStamina(5);
    state.generalRoster[1].setStamina(5);
    state.generalRoster[1].setOwner(1);
    RegistryEntry online;
    online.nickname = "甲";
    online.connection = "127.0.0.1:5000";
    state.appendEntry(online);
    RegistryEntry away;
    away.nickname = "乙";
    state.appendEntry(away);
    state.appendEntry(RegistryEntry{});
    EXPECT_EQ(hostNewsText(state),
              "三国Zorv战场建立成功！\r\n甲加入了本次三国Zorv大战！\r\n"
              "目前共有1名玩家在线，总共2名玩家注册，还有1名将士未被招收。");
}

TEST(HostWindow, ClosingAsksOnceWithoutHostingAndTwiceWhileHosting) {
    const CloseStep first = closeRequested(1);
    ASSERT_EQ(first.action, CloseAction::ask);
    EXPECT_EQ(first.question.kind, QuestionKind::messageOkCancel);
    EXPECT_EQ(first.question.topic, Topic::exitGame);
    EXPECT_EQ(first.question.text, "确定要退出游戏吗？");
    EXPECT_EQ(first.question.title, "是否退出");

    EXPECT_EQ(exitAnswered(Button::ok, false, 2).action, CloseAction::close);
    EXPECT_EQ(exitAnswered(Button::cancel, false, 2).action, CloseAction::stay);
    EXPECT_EQ(exitAnswered(Button::cancel, true, 2).action, CloseAction::stay);
    const CloseStep second = exitAnswered(Button::ok, true, 2);
    ASSERT_EQ(second.action, CloseAction::ask);
    EXPECT_EQ(second.question.id, 2);
    EXPECT_EQ(second.question.kind, QuestionKind::messageYesNoCancel);
    EXPECT_EQ(second.question.topic, Topic::destroyServer);
    EXPECT_EQ(second.question.title, "确定销毁服务器");

    EXPECT_EQ(destroyAnswered(Button::yes).action, CloseAction::closeAndEmptyBackup);
    EXPECT_EQ(destroyAnswered(Button::no).action, CloseAction::close);
    EXPECT_EQ(destroyAnswered(Button::cancel).action, CloseAction::stay);
}

TEST(HostWindow, NoticeListOffersTheFiveNoticesByNumber) {
    const auto items = noticeListItems();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].value, 1);
    EXPECT_EQ(items[4].value, 5);
    EXPECT_EQ(items[1].text, "Zorv突变，服务器即将重启，请大家做好思想准备！");
    EXPECT_EQ(trayTip(), "点此显示三国Zorv界面。");
}

}  // namespace
}  // namespace sanguo::host
