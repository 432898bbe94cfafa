#include "client/menu.h"

#include <array>

namespace sanguo::client {
namespace {

using C = Command;

const std::array<MenuEntry, 36> kMenu = {{
    {0, "文件(&F)", {}},
    {1, "从推荐服务器IP进入新游戏或继续游戏(&I)", C::recommendedServers},
    {1, "新游戏_首次连接服务器(&N)", C::newGame},
    {1, "继续游戏_重连服务器(&C)", C::continueGame},
    {1, "建立服务器(&S)", C::hostServer},
    {1, "上报战绩到Velmora网(&Y)", C::reportScore},
    {1, "退出游戏(&X)", C::exitGame},
    {0, "查看(&V)", {}},
    {1, "查看玩家列表(&P)", C::playerList},
    {1, "查看将士列表(&J)", C::generalsList},
    {1, "查看本次战绩(&H)", C::record},
    {1, "查看游戏公告(&M)", C::news},
    {0, "设置(&S)", {}},
    {1, "设置密码(&C)", C::setPassword},
    {1, "游戏音乐(&M)", {}},
    {2, "停止(&P)", C::musicPause},
    {2, "增加音量(&U)", C::volumeUp},
    {2, "减小音量(&D)", C::volumeDown},
    {1, "声音(&V)", {}},
    {2, "全部静音(&Q)", C::muteAll},
    {2, "增加音效音量(&U)", C::effectsUp},
    {2, "减小音效音量(&D)", C::effectsDown},
    {2, "增加语音音量(&I)", C::voiceUp},
    {2, "减小语音音量(&J)", C::voiceDown},
    {2, "语音加快(&F)", C::voiceFaster},
    {2, "语音减慢(&S)", C::voiceSlower},
    {2, "换一种语音(&N)", C::nextVoice},
    {0, "帮助(&H)", {}},
    {1, "操作说明(&O)", C::helpPage},
    {1, "查看Velmora网最新更新(&U)", C::updatesPage},
    {1, "进入Velmora网畅谈区(&T)", C::discussionPage},
    {1, "向Velmora管理员索取邀请码(&M)", C::invitationCode},
    {1, "Velmora网首页(&L)", C::homePage},
    {1, "Ostrelle淘宝网店(&Y)", C::shop},
    {1, "关于(&A)", C::about},
    {1, "声音练习(&E)", C::soundCheck},
}};

}  // namespace

std::span<const MenuEntry> menuTable() { return {kMenu.data(), kMenu.size()}; }

}  // namespace sanguo::client
