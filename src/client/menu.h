#pragma once
// The menu bar of the main window as one table: every front end builds its
// menu from it (the items' shortcut keys are rows of the key table), and asks
// GameClient::menuState for whether an item is enabled, shown and ticked and
// what its caption is now.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sanguo::client {

// What a menu item does. GameClient::onCommand carries it out.
enum class Command {
    recommendedServers,  // 从推荐服务器IP进入新游戏或继续游戏
    newGame,             // 新游戏_首次连接服务器
    continueGame,        // 继续游戏_重连服务器
    hostServer,          // 建立服务器 / 查看/修改服务器参数 (the host's window does it)
    reportScore,         // 上报战绩到Velmora网
    exitGame,            // 退出游戏 (the front end closes the window)
    playerList,          // 查看玩家列表
    generalsList,        // 查看将士列表
    record,              // 查看本次战绩
    news,                // 查看游戏公告
    setPassword,         // 设置密码
    musicPause,          // 停止 (carries the tick)
    volumeUp,            // 增加音量
    volumeDown,          // 减小音量
    muteAll,             // 全部静音 (carries the tick)
    effectsUp,           // 增加音效音量
    effectsDown,         // 减小音效音量
    voiceUp,             // 增加语音音量
    voiceDown,           // 减小语音音量
    voiceFaster,         // 语音加快
    voiceSlower,         // 语音减慢
    nextVoice,           // 换一种语音
    soundCheck,          // 声音练习
    helpPage,            // 操作说明
    updatesPage,         // 查看Velmora网最新更新
    discussionPage,      // 进入Velmora网畅谈区
    invitationCode,      // 向Velmora管理员索取邀请码
    homePage,            // Velmora网首页
    shop,                // Ostrelle淘宝网店
    about,               // 关于
};

// One row of the menu in display order. depth 0 is a menu of the bar, 1 an
// item of it (or a sub-menu), 2 an item of a sub-menu. Rows without a command
// open a (sub-)menu.
struct MenuEntry {
    int depth = 0;
    std::string_view caption;  // with its &letter
    std::optional<Command> command;
};

std::span<const MenuEntry> menuTable();

// An item as it stands now.
struct MenuItemState {
    bool enabled = true;
    bool visible = true;
    bool ticked = false;
    std::string caption;
};

}  // namespace sanguo::client
