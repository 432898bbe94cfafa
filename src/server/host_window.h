#pragma once
// The host's window in the game's terms, without a widget: the texts and
// boxes of starting and changing the battlefield, the notice list, the host's
// news view, the tray tip, and the two closing questions. The window
// only shows what these give and hands the answers back.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ports/dialogs.h"
#include "ports/display.h"
#include "server/server_state.h"

namespace sanguo::host {

inline constexpr int kSuggestedPlayerLimit = 10;

// The integer box asking for the player limit: the first start, or a change
// of a running battlefield (its initial text the current limit).
Question playerLimitQuestion(int id, std::optional<int> currentLimit);
// The limit typed in the box when it lies from 2 to 100; otherwise the box comes back.
std::optional<int> readPlayerLimit(std::string_view answer);

// The public address in the page that tells the caller's address: the text
// between the first and the last single quote; empty without two quotes.
std::string publicAddressFromPage(std::string_view page);

// "获取服务器地址": the address, copied to the clipboard; OK keeps it, Cancel
// opens the IP-lookup page.
Question addressQuestion(int id, const std::string& address);

// What 显示编辑框 says when the battlefield has started.
std::string hostingStartedText(const std::string& address);

// The notice list (list view 9): its header and one item per notice, valued 1..5.
std::string noticeListHeader();
std::vector<ListItem> noticeListItems();

// The host's news view: every line of the news log followed by CR LF, then
// the counts of players online, players registered and generals still free.
std::string hostNewsText(const ServerState& state);

// The tip of the tray icon while the host's window is hidden.
std::string trayTip();
// The item of the tray icon's menu that shows the window again.
std::string trayShowItem();
// Said as the window hides to the tray: how to bring it back from the keyboard.
std::string hiddenToTrayText();
// Added to the text box when Esc cannot hide the window: the desktop has no tray.
std::string noTrayText();

// ---------------------------------------------------------------- closing

// What the window does after a closing question.
enum class CloseAction {
    ask,                  // put the question of the step to the player
    close,                // close; the backup file stays as it is
    closeAndEmptyBackup,  // empty serverlog.ini, then close
    stay,                 // keep the window open
};

struct CloseStep {
    CloseAction action = CloseAction::stay;
    Question question;  // with ask
};

// The window is asked to close: the first question, "确定要退出游戏吗？".
CloseStep closeRequested(int questionId);
// The answer to the first question; a hosting program asks the second.
CloseStep exitAnswered(Button button, bool hosting, int nextQuestionId);
// The answer to the second question, "确定销毁服务器".
CloseStep destroyAnswered(Button button);

}  // namespace sanguo::host
