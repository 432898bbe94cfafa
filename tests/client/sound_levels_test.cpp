#include <gtest/gtest.h>

#include "../fakes/player_ports.h"
#include "audio/sound_check.h"

using namespace sanguo;
using namespace sanguo::client;
using namespace sanguo::client::testing;

namespace {

// The player's levels, changed by the sound's commands, are told, kept in the
// player's settings and back, applied, in the next run of the program.
TEST(SoundLevels, ChangedLevelsAreToldKeptAndBackInTheNextRun) {
    ClientHarness first;
    first.client.onStart();
    struct Step {
        Command command;
        const char* told;
    };
    const Step steps[] = {
        {Command::volumeDown, "音乐音量：95。"},  // the title plays at 100
        {Command::volumeDown, "音乐音量：90。"},
        {Command::effectsDown, "音效音量：90。"},
        {Command::effectsDown, "音效音量：80。"},
        {Command::voiceUp, "语音音量：100。"},  // already the highest
        {Command::voiceDown, "语音音量：90。"},
        {Command::voiceFaster, "语速：+10。"},
        {Command::nextVoice, "语音：男声二。"},
        {Command::nextVoice, "语音：男声三。"},
        {Command::nextVoice, "语音：女声一。"},
        {Command::muteAll, "全部静音：开。"},
        {Command::effectsUp, "音效音量：90（全部静音中）。"},
    };
    for (const Step& s : steps) {
        first.client.onCommand(s.command);
        EXPECT_EQ(first.display.text, s.told);
    }
    EXPECT_EQ(first.sound.volume, 0);
    EXPECT_EQ(first.music.left, 0);
    EXPECT_TRUE(first.client.menuState(Command::muteAll).ticked);

    ClientHarness next;
    next.settings.values = first.settings.values;
    next.settings.values.erase("sanguo/server");  // config.ini is not what keeps them
    SoundLevels heard;
    next.client.tellLevels([&](const SoundLevels& l) { heard = l; });
    next.client.onStart();
    const SoundLevels& l = next.client.soundLevels();
    EXPECT_EQ(l.effects, 90);
    EXPECT_EQ(l.music, 90);
    EXPECT_TRUE(l.muted);
    EXPECT_EQ(l.voice, 90);
    EXPECT_EQ(l.rate, 10);
    EXPECT_EQ(gameVoices()[static_cast<size_t>(l.voiceIndex)].name, "female1");
    EXPECT_EQ(heard.voiceIndex, l.voiceIndex);  // the front end tunes its voice at the start
    EXPECT_EQ(next.sound.volume, 0);
    EXPECT_EQ(next.music.left, 0);
    next.client.onCommand(Command::muteAll);
    EXPECT_EQ(next.sound.volume, 90);
    EXPECT_EQ(next.music.left, 90);  // the title at the player's level
    EXPECT_EQ(next.music.right, 90);
}

// The sound check lists the battle's sounds by meaning; Enter plays the chosen
// one from the table and at the pan the battle plays it.
TEST(SoundCheck, ListsTheBattleSoundsAndEnterPlaysEachWhereTheBattleDoes) {
    ClientHarness h;
    h.client.onStart();
    ASSERT_TRUE(h.client.menuState(Command::soundCheck).enabled);
    h.client.onCommand(Command::soundCheck);
    EXPECT_EQ(h.client.listView(), soundCheckView);
    ASSERT_EQ(h.display.items.size(), soundCheckRows().size());
    EXPECT_EQ(h.display.items[0].text, "我方武将出场的呼喝（左边，我方）");

    struct Case {
        const char* meaning;
        const char* heard;  // "play NAME PAN" of a buffer, or "♪ NAME" played by name
    };
    const Case cases[] = {
        {"敌方武将出场的呼喝（右边，敌方）", "play p1_hey 10000"},
        {"我方重击命中敌将（右边，敌方）", "play hit2 10000"},
        {"敌方重击落在我方武将身上（左边，我方）", "play hit2 -10000"},
        {"我方武将重击时的呐喊（左边，我方）", "play p1_shout -10000"},
        {"敌将倒下（右边，敌方）", "play p1_die 10000"},
        {"心跳：该选择技能了（中间）", "♪ heartbeat"},
        {"敌将落荒而逃（中间）", "♪ escok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meaning);
        int item = 0;
        for (size_t i = 0; i < h.display.items.size(); ++i)
            if (h.display.items[i].text == c.meaning) item = static_cast<int>(i) + 1;
        ASSERT_NE(item, 0);
        h.sound.ops.clear();
        h.sound.played.clear();
        h.onItem(item);
        std::vector<std::string> heard = h.sound.bufferOps();
        for (const std::string& name : h.sound.played) heard.push_back("♪ " + name);
        EXPECT_EQ(heard, std::vector<std::string>{c.heard});
    }
}

// A game that cannot be heard says why at its start, once.
TEST(SoundLevels, ASilentGameSaysWhyAtTheStart) {
    ClientHarness h;
    h.sound.silence = "找不到声音文件（找过：/opt/sanguo/sounds），游戏将没有声音。";
    h.client.onStart();
    EXPECT_EQ(h.display.text, h.sound.silence);
    ClientHarness heard;
    heard.client.onStart();
    EXPECT_EQ(heard.display.text, "");
}

}  // namespace
