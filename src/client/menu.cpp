#include "client/menu.h"

#include <array>

namespace sanguo::client {
namespace {

using C = Command;
using K = KeyCode;

constexpr Shortcut ctrl(char letter, std::string_view text) { return {K::letter, letter, true, text}; }
constexpr Shortcut fkey(KeyCode code, std::string_view text) { return {code, 0, false, text}; }

const std::array<MenuEntry, 26> kMenu = {{
    {0, "文件(&F)", {}, {}},
    {1, "从推荐服务器IP进入新游戏或继续游戏(&I)", C::recommendedServers, ctrl('I', "Ctrl+I")},
    {1, "新游戏_首次连接服务器(&N)", C::newGame, ctrl('N', "Ctrl+N")},
    {1, "继续游戏_重连服务器(&C)", C::continueGame, ctrl('C', "Ctrl+C")},
    {1, "建立服务器(&S)", C::hostServer, ctrl('S', "Ctrl+S")},
    {1, "上报战绩到Velmora网(&Y)", C::reportScore, ctrl('Y', "Ctrl+Y")},
    {1, "退出游戏(&X)", C::exitGame, {}},
    {0, "查看(&V)", {}, {}},
    {1, "查看玩家列表(&P)", C::playerList, fkey(K::f1, "F1")},
    {1, "查看将士列表(&J)", C::generalsList, fkey(K::f2, "F2")},
    {1, "查看本次战绩(&H)", C::record, fkey(K::f3, "F3")},
    {1, "查看游戏公告(&M)", C::news, fkey(K::f4, "F4")},
    {0, "设置(&S)", {}, {}},
    {1, "设置密码(&C)", C::setPassword, {}},
    {1, "游戏音乐(&M)", {}, {}},
    {2, "停止(&P)", C::musicPause, fkey(K::f9, "F9")},
    {2, "增加音量(&U)", C::volumeUp, fkey(K::f10, "F10")},
    {2, "减小音量(&D)", C::volumeDown, fkey(K::f11, "F11")},
    {0, "帮助(&H)", {}, {}},
    {1, "操作说明(&O)", C::helpPage, {}},
    {1, "查看Velmora网最新更新(&U)", C::updatesPage, {}},
    {1, "进入Velmora网畅谈区(&T)", C::discussionPage, {}},
    {1, "向Velmora管理员索取邀请码(&M)", C::invitationCode, {}},
    {1, "Velmora网首页(&L)", C::homePage, fkey(K::f12, "F12")},
    {1, "Ostrelle淘宝网店(&Y)", C::shop, {}},
    {1, "关于(&A)", C::about, {}},
}};

}  // namespace

std::span<const MenuEntry> menuTable() { return {kMenu.data(), kMenu.size()}; }

std::optional<Command> commandForShortcut(const Key& key) {
    if (key.shift || key.alt) return std::nullopt;
    for (const MenuEntry& e : kMenu) {
        const Shortcut& s = e.shortcut;
        if (!e.command || s.code == K::other || s.code != key.code || s.ctrl != key.ctrl) continue;
        if (s.code == K::letter && s.letter != key.letter) continue;
        return e.command;
    }
    return std::nullopt;
}

}  // namespace sanguo::client
