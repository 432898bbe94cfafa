// Joining a battlefield: new game, continued game, the recommended servers,
// and the server's answers up to the first general.

#include "client/game_client.h"
#include "protocol/fields.h"
#include "protocol/framing.h"
#include "protocol/gbk.h"

namespace sanguo::client {
namespace {

constexpr const char* kNicknamePrompt =
    "请先给自己取一个昵称（2-10字节，禁用字符‘_’）\r\n注意，在本次游戏中，每台电脑只能申请并始终使用一个昵称，请慎重取名！";
constexpr const char* kNicknameTitle = "输入昵称";

// Width of a text in GBK bytes; -1 when GBK cannot hold it.
int width(const std::string& text) { return gbkWidth(text).value_or(-1); }

bool widthBetween(const std::string& text, int low, int high) {
    int w = width(text);
    return w >= low && w <= high;
}

// A nickname for a new game: 2 to 10 bytes, no "_".
bool validNewNickname(const std::string& name) {
    return widthBetween(name, 2, 10) && name.find('_') == std::string::npos;
}

std::string withoutSpaces(std::string text) {
    std::erase(text, ' ');
    return text;
}

}  // namespace

// A typed text GBK cannot write is refused with a word of why; the box it came
// from is asked again by its caller.
void GameClient::refuseNonGbk(const Answer& a) {
    if (a.button == Button::ok && !fitsGbk(a.text))
        ask(Topic::information, QuestionKind::messageOk, "输入的文字中有游戏无法使用的字符，请重新输入。");
}

// ------------------------------------------------------------------ new game and continue

void GameClient::startNewGame() {
    forget(Topic::nickname);
    forget(Topic::serverAddress);
    if (!validNewNickname(localPlayer_.nickname)) {
        ask(Topic::nickname, QuestionKind::inputText, kNicknamePrompt, kNicknameTitle);
        return;
    }
    askServerAddress("new");
}

void GameClient::answerNewGameNickname(const Answer& a) {
    if (!connectItemsEnabled()) return play("ban");  // logged in or hosting meanwhile
    if (a.button == Button::ok) localPlayer_.nickname = a.text;  // Cancel leaves it as it was
    refuseNonGbk(a);
    if (!validNewNickname(localPlayer_.nickname)) {
        ask(Topic::nickname, QuestionKind::inputText, kNicknamePrompt, kNicknameTitle);
        return;
    }
    askServerAddress("new");
}

void GameClient::continueGame() {
    forget(Topic::nickname);
    forget(Topic::serverAddress);
    askServerAddress("continue");
}

// The address the player picked from the recommended servers, else the one he types.
void GameClient::askServerAddress(const std::string& kind) {
    if (chosenServerAddress_.empty()) {
        ask(Topic::serverAddress, QuestionKind::inputText, "请输入服务器IP地址", "输入地址",
            localPlayer_.serverAddress, kind);
        return;
    }
    if (kind == "continue") localPlayer_.nickname.clear();
    connectTo(chosenServerAddress_);
}

void GameClient::answerServerAddress(const Answer& a, const std::string& kind) {
    if (!connectItemsEnabled()) return play("ban");
    std::string address = a.button == Button::ok ? std::string(trimSpaces(a.text)) : std::string();
    if (address.empty()) {
        ask(Topic::serverAddress, QuestionKind::inputText, "请输入服务器IP地址", "输入地址",
            localPlayer_.serverAddress, kind);
        return;
    }
    // An empty nickname is what marks a continued game.
    if (kind == "continue") localPlayer_.nickname.clear();
    connectTo(address);
}

void GameClient::connectTo(const std::string& address) {
    linkClosed_ = false;
    connecting_ = true;
    ports_.link.connect(address, kGamePort);
    localPlayer_.serverAddress = address;
}

// ------------------------------------------------------------------ the server's answers

// "01": the server greets the connection; a new game or a continued one.
void GameClient::handleGreeting(const ParsedMessage&) {
    const char* kind = localPlayer_.nickname.empty() ? "02" : "01";
    sendOrReport(buildMessage(MessageId::Login, {kind, std::string(kGameTitle), std::string(kGameVersion),
                                                 ports_.system.diskIdentity()}));
}

// "1704": the server gives the player his number.
void GameClient::handleLoginAccepted(const ParsedMessage& m) {
    localPlayer_.playerNumber = static_cast<std::int32_t>(m.number(Field::playerNumber));
    play("linkok");
    localPlayer_.diskId = ports_.system.diskIdentity();
    localPlayer_.ipAddress = ports_.system.ipAddress();
    localPlayer_.gold = 500;
    ports_.settings.write("sanguo", "server", localPlayer_.serverAddress);
    if (!localPlayer_.nickname.empty()) {
        sendOrReport(buildMessage(MessageId::Registration, {localPlayer_.nickname}));
        return;
    }
    continueNickname_.clear();
    continuePassword_.clear();
    forget(Topic::continueNickname);
    forget(Topic::continuePassword);
    ask(Topic::continueNickname, QuestionKind::inputText, "输入上次所用的昵称：", kNicknameTitle);
}

void GameClient::answerContinueNickname(const Answer& a) {
    if (loggedIn_ || linkClosed_) return play("ban");
    if (a.button == Button::ok) continueNickname_ = a.text;
    refuseNonGbk(a);
    if (!widthBetween(continueNickname_, 2, 10)) {
        ask(Topic::continueNickname, QuestionKind::inputText, "输入上次所用的昵称：", kNicknameTitle,
            continueNickname_);
        return;
    }
    askContinuePassword();
}

void GameClient::askContinuePassword() {
    ask(Topic::continuePassword, QuestionKind::inputMasked, "输入密码：（如没有设置过则直接回车", "密码",
        continuePassword_);
}

void GameClient::answerContinuePassword(const Answer& a) {
    if (loggedIn_ || linkClosed_) return play("ban");
    if (a.button == Button::ok) continuePassword_ = a.text;
    refuseNonGbk(a);
    if (width(continuePassword_) < 0 || width(continuePassword_) > 10) {
        continuePassword_.clear();
        askContinuePassword();
        return;
    }
    if (sendOrReport(buildMessage(MessageId::ContinuedLogin,
                                  {continueNickname_, continuePassword_, localPlayer_.playerNumber})))
        localPlayer_.nickname = continueNickname_;
}

// "12name": the nickname is taken; the player chooses another.
void GameClient::handleNicknameTaken(const ParsedMessage&) {
    localPlayer_.nickname.clear();
    forget(Topic::retakenNickname);
    ask(Topic::retakenNickname, QuestionKind::inputText, "此昵称已被其他玩家使用，请重新取名（2-10字节）",
        kNicknameTitle);
}

void GameClient::answerRetakenNickname(const Answer& a) {
    if (loggedIn_ || linkClosed_) return play("ban");
    if (a.button == Button::ok) localPlayer_.nickname = a.text;
    refuseNonGbk(a);
    if (!widthBetween(localPlayer_.nickname, 2, 10)) {
        localPlayer_.nickname.clear();
        ask(Topic::retakenNickname, QuestionKind::inputText, "此昵称已被其他玩家使用，请重新取名（2-10字节）",
            kNicknameTitle);
        return;
    }
    sendOrReport(buildMessage(MessageId::Registration, {localPlayer_.nickname}));
}

// The player now owns an army: the connect items go for good, the clock and the lobby music start.
void GameClient::loginCompleted() {
    loggedIn_ = true;
    forget(Topic::nickname);
    forget(Topic::serverAddress);
    ports_.clock.setPeriod(1000);
    music_.startMusic("sanguo");
    localPlayer_.recordLines.push_back("本次连线时间：" + ports_.system.dateTimeText() + "。");
}

// "1703": a general joins, the first after a new login or a recruit.
void GameClient::handleGeneralJoins(const ParsedMessage& m) {
    GameObject g = generalRoster_[static_cast<size_t>(m.number(Field::general) - 1)];
    g.setStamina(g.maxStamina());
    g.setTroops(g.maxTroops() * 100);
    myGenerals_.push_back(g);
    const bool first = myGenerals_.size() == 1;
    if (!first) {
        play("findok");
        tell({GameEvent::generalJoined});
    }
    playVoice(g, "hey");
    std::string text;
    if (first) {
        loginCompleted();
        text = "连接服务器成功！\r\n现在开始招揽你的" + std::string(kGameTitle) + "人物吧！\r\n";
    }
    text += g.name() + "归入你的帐下听令！";
    if (first) text += "\r\n按TAB键可回到武将列表。";
    loggedIn_ = true;
    // The text first, then the list it introduces; the focus ends on the text.
    ports_.display.setText(text);
    showGeneralsView();
    ports_.display.enableText(true);
    ports_.display.enableList(true);
    ports_.display.focusText();
}

// "1706": a continued game: gold, score and the army as the server kept them.
void GameClient::handleContinuedGame(const ParsedMessage& m) {
    const DomainLimits limits;
    for (size_t i = 0; i < m.items(); ++i) {
        std::int64_t number = m.number(Field::general, i);
        if (number < 1 || number > limits.generals) continue;  // not a general of the roster
        GameObject g = generalRoster_[static_cast<size_t>(number - 1)];
        g.setStamina(static_cast<std::int32_t>(m.number(Field::stamina, i)));
        g.setTroops(static_cast<std::int32_t>(m.number(Field::troops, i)));
        myGenerals_.push_back(g);
    }
    localPlayer_.gold = static_cast<std::int32_t>(m.number(Field::gold));
    localPlayer_.score = static_cast<std::int32_t>(m.number(Field::score));
    loginCompleted();
    play("continue");
    ports_.display.enableText(true);
    ports_.display.enableList(true);
    showGeneralsView();
}

// ------------------------------------------------------------------ recommended servers

void GameClient::showRecommendedServers() {
    listView_ = recommendedServersView;
    listItems_.clear();
    ports_.display.clearList();
    pageRequest_ = nextQuestionId_++;
    ports_.system.httpGet(pageRequest_, constants_.recommendedServersPage);
}

void GameClient::onHttpPage(int requestId, bool ok, std::string_view bytes) {
    // A page asked for before the player moved on is of no use any more.
    if (requestId != pageRequest_ || listView_ != recommendedServersView || loggedIn_) return;
    pageRequest_ = 0;
    const std::string page = ok ? fromGbkLossy(bytes) : std::string();
    std::vector<ListItem> items;
    for (int i = 1; i <= 10; ++i) {
        const std::string label = "<br />\r\n[" + std::to_string(i) + "号服务器地址]";
        const std::string endMarker = "[" + std::to_string(i) + "]";
        size_t at = page.find(label);
        if (at == std::string::npos) continue;
        size_t start = at + label.size();
        size_t end = page.find(endMarker);
        if (end == std::string::npos || end < start) continue;
        std::string address = withoutSpaces(page.substr(start, end - start));
        if (!address.empty()) items.push_back({address, i});
    }
    const std::string header =
        items.empty() ? "抱歉，Velmora网目前没有提供服务器IP地址，请向其他朋友索取地址。"
                      : "以下是Velmora网公告贴中提供的" + std::to_string(items.size()) +
                            "条服务器IP地址，您可以选择其中一个，按回车键进入新游戏，按空格键继续上次的游戏。";
    fillList(recommendedServersView, header, std::move(items));
    play("list");
}

}  // namespace sanguo::client
