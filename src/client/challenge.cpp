// Challenges, truce and hiding; the access password.

#include "client/game_client.h"
#include "protocol/gbk.h"

namespace sanguo::client {

bool listedUnderTruce(std::string_view listedName) { return listedName.find("_免战") != std::string_view::npos; }

// Esc outside battle: normal → truce → hidden → normal.
void GameClient::cycleMode() {
    PlayerRecord& me = localPlayer_;
    if (me.requestPause > 0) return play("busy");
    me.requestPause = 2;
    // The server hears of the new mode first; when it cannot, the mode stays as it was.
    const int next = me.mode == 0 ? 2 : me.mode == 2 ? 3 : 0;
    if (!sendOrReport(buildMessage(MessageId::ModeReport, {me.playerNumber, next}))) return;
    me.mode = next;
    switch (next) {
        case 2:
            play("inbusy");
            ports_.display.setText("你高挂免战牌，现在可以安心专注于内政了。");
            break;
        case 3:
            play("hidden");
            ports_.display.setText("你的军队退到了深山密林之中，现在别人找不到你了。");
            break;
        default:
            play("norm");
            ports_.display.setText("你的军队恢复了常态，现在可以接受别人的挑战了。");
            break;
    }
    ports_.display.focusText();
}

void GameClient::challengePlayer(int s) {
    const std::string& target = listItems_[static_cast<size_t>(s - 1)].text;
    if (localPlayer_.mode != 0) {
        show("你这样躲躲藏藏的，是没有资格向别人发起挑战的！");
        return play("ban");
    }
    if (target == localPlayer_.nickname) {
        show("不能选择自己！");
        return play("ban");
    }
    if (listedUnderTruce(target)) {
        show("对方已经挂起免战牌，无法向他发起挑战。");
        return play("ban");
    }
    play("challenge");
    sendOrReport(buildMessage(MessageId::Challenge, {target}));
}

// "1202": the player challenged is not free.
void GameClient::handleTargetBusy(const ParsedMessage& m) {
    challengeRefused(static_cast<int>(m.number(Field::mode)));
}

void GameClient::challengeRefused(int reason) {
    localPlayer_.mode = 0;
    play("no");
    tell({GameEvent::challengeRefused});
    show(std::string("对方") + (reason == 1   ? "已在战斗中，不能再挑战他了！"
                                : reason == 2 ? "已挂起免战牌，无法挑战他了。"
                                              : "不见了……"));
}

// "16": somebody challenges this player. The server keeps one challenge per
// player, so a newer one replaces an older question.
void GameClient::handleChallengeForwarded(const ParsedMessage& m) {
    const std::string& challenger = m.text(Field::nickname);
    play("challenge");
    forget(Topic::challenge);
    ask(Topic::challenge, QuestionKind::messageOkCancel, "有一位名叫" + challenger + "的玩家向你发起挑战，是否接受？",
        "挑战", {}, challenger);
}

void GameClient::answerChallenge(const Answer& a, const std::string& challenger) {
    // A battle has begun meanwhile, or the connection is gone: the challenge is void.
    if (localPlayer_.mode == 1 || linkClosed_) return play("ban");
    if (a.button == Button::ok)
        sendOrReport(buildMessage(MessageId::Acceptance, {challenger}));
    else
        sendOrReport(buildMessage(MessageId::ChallengeRefusal, {localPlayer_.playerNumber, challenger}));
}

// ------------------------------------------------------------------ the access password

namespace {

constexpr const char* kPasswordPrompt =
    "请输入密码（4-10个字符）\r\n在您重新登录服务器并要获取先前的游戏记录时需要输入密码。";

}  // namespace

void GameClient::setPassword() {
    if (listView_ == skillChoiceView || listView_ == roundPlaybackView) return play("ban");
    if (localPlayer_.requestPause > 0) return play("busy");
    forget(Topic::password);
    forget(Topic::passwordAgain);
    ask(Topic::password, QuestionKind::inputMasked, kPasswordPrompt, "设置密码");
}

// Cancel on either box leaves the password as it was.
void GameClient::answerPassword(const Answer& a) {
    if (a.button != Button::ok) return;
    refuseNonGbk(a);
    ask(Topic::passwordAgain, QuestionKind::inputMasked, "请再次输入密码：", "确认密码", {}, a.text);
}

void GameClient::answerPasswordAgain(const Answer& a, const std::string& first) {
    if (a.button != Button::ok) return;
    const int width = gbkWidth(first).value_or(-1);
    if (width < 4 || width > 10 || a.text != first) {
        ask(Topic::password, QuestionKind::inputMasked, kPasswordPrompt, "设置密码");
        return;
    }
    localPlayer_.requestPause = 2;
    if (sendOrReport(buildMessage(MessageId::SetPassword, {localPlayer_.playerNumber, first}))) passwordSent_ = first;
}

}  // namespace sanguo::client
