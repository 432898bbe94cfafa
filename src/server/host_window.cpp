/*
 * Builds the texts and boxes of the host's window as plain values and reads the answers back,
 * keeping no state between calls. Each box carries the id its caller gave and a topic naming what
 * is asked. Closing is a chain: closeRequested puts the first question, exitAnswered takes its
 * answer and either ends the chain or puts a second, and destroyAnswered settles that one.
 */
#include "server/host_window.h"

#include "data/game_info.h"
#include "data/notices.h"
#include "protocol/fields.h"

namespace sanguo::host {


// The range is only spelled out in the text here; readPlayerLimit enforces it, so the two must
// change together.
Question playerLimitQuestion(int id, std::optional<int> currentLimit) {
    Question q;
    q.id = id;
    q.topic = Topic::playerLimit;
    q.kind = QuestionKind::inputInteger;
    q.title = "设置玩家上限";
    if (currentLimit) {
        q.text = "请修改已有服务器的最多允许的玩家连线数（2-100）：";
        q.initial = std::to_string(*currentLimit);
    } else {
        q.text = "请输入最多允许的玩家连线数（2-100）：";
        q.initial = std::to_string(kSuggestedPlayerLimit);
    }
    return q;
}

std::optional<int> readPlayerLimit(std::string_view answer) {
    const std::string_view digits = trimSpaces(answer);
    // One to four ASCII digits get through, so a sign, a decimal point or a run long enough to
    // overflow never reaches readNumber.
    if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    const int limit = readNumber(digits);
    if (limit < 2 || limit > 100) return std::nullopt;
    return limit;
}

std::string publicAddressFromPage(std::string_view page) {
    const std::size_t first = page.find('\'');
    const std::size_t last = page.rfind('\'');
    // With a single quote first equals last, and the length below would wrap around. For x='abc'
    // they are 2 and 6, giving 3 characters from position 3.
    if (first == std::string_view::npos || last == first) return {};
    return std::string(page.substr(first + 1, last - first - 1));
}

Question addressQuestion(int id, const std::string& address) {
    Question q;
    q.id = id;
    q.topic = Topic::hostAddress;
    q.kind = QuestionKind::messageOkCancel;
    q.title = "获取服务器地址";
    q.text = "你的服务器IP地址是\r\n" + address +
             "\r\n已复制到剪贴板。\r\n您可以把它直接公布给好友。您也可以选择上网查询IP地址。\r\n"
             "点击‘确定’使用本IP地址，点击‘取消’登录IPCN查询。";
    return q;
}

std::string hostingStartedText(const std::string& address) {
    return "服务器建立成功，你的服务器地址是\r\n" + address +
           "\r\n，您可以按ESC键将服务器最小化至托盘，如果本机要连接该服务器，请另开一次游戏程序。\r\n"
           "您也可以按TAB键切换到服务器通告列表。";
}

std::string noticeListHeader() { return "如须发送公告给所有在线玩家，请选择以下内容，按回车发送。"; }

std::vector<ListItem> noticeListItems() {
    std::vector<ListItem> items;
    int k = 0;
    // Values count from 1 in the order of noticeTexts(), the same numbering broadcastNotice
    // expects for its k.
    for (std::string_view text : noticeTexts()) items.push_back({std::string(text), ++k});
    return items;
}

std::string hostNewsText(const ServerState& state) {
    std::string text;
    for (const std::string& line : state.serverInfo.newsLog) text += line + "\r\n";
    return text + "目前共有" + std::to_string(state.onlineCount()) + "名玩家在线，总共" +
           std::to_string(state.registeredCount()) + "名玩家注册，还有" + std::to_string(state.freeGeneralCount()) +
           "名将士未被招收。";
}

std::string trayTip() { return "点此显示" + std::string(kGameTitle) + "界面。"; }

std::string trayShowItem() { return "显示"; }

std::string hiddenToTrayText() {
    return "窗口已隐藏到系统托盘。再次启动" + std::string(kGameTitle) + "，或在托盘图标的菜单中选“显示”，即可回到窗口。";
}

std::string noTrayText() { return "桌面上没有系统托盘，窗口不能隐藏。"; }

CloseStep closeRequested(int questionId) {
    CloseStep s;
    s.action = CloseAction::ask;
    s.question.id = questionId;
    s.question.topic = Topic::exitGame;
    s.question.kind = QuestionKind::messageOkCancel;
    s.question.title = "是否退出";
    s.question.text = "确定要退出游戏吗？";
    return s;
}

// Without a running battlefield OK closes at once; while hosting, nothing is closed until the
// second question, under its own id, is answered.
CloseStep exitAnswered(Button button, bool hosting, int nextQuestionId) {
    if (button != Button::ok) return {CloseAction::stay, {}};
    if (!hosting) return {CloseAction::close, {}};
    CloseStep s;
    s.action = CloseAction::ask;
    s.question.id = nextQuestionId;
    s.question.topic = Topic::destroyServer;
    s.question.kind = QuestionKind::messageYesNoCancel;
    s.question.title = "确定销毁服务器";
    s.question.text =
        "您现在已建立了服务器，退出游戏将造成所有玩家断线并结束游戏，确定要退出游戏并销毁服务器吗？\r\n"
        "选‘是’退出并销毁所有玩家记录，选‘否’退出但不消毁玩家记录，选 ‘取消’不退出。";
    return s;
}

CloseStep destroyAnswered(Button button) {
    // Only an explicit yes empties the backup; no closes and keeps the records, and cancel or any
    // other button leaves the window open.
    switch (button) {
        case Button::yes: return {CloseAction::closeAndEmptyBackup, {}};
        case Button::no: return {CloseAction::close, {}};
        default: return {CloseAction::stay, {}};
    }
}

}  // namespace sanguo::host
