/*
 * Builds the key bindings as one constant table and answers lookups by walking it from the top, so
 * the first row that fits wins. Small constexpr helpers shorten the common row shapes; runs of
 * keys and other odd ones are written out field by field. One matching routine serves both the
 * search by owner and focused control and the search for a menu command. Going the other way, a
 * row yields a key press, and that press yields the name shown in the help. The table is not
 * changed by these functions, so they can be called in any order.
 */
#include "client/key_table.h"

#include <array>

#include "client/game_client.h"

namespace sanguo::client {
namespace {

using A = KeyAction;
using C = Command;
using H = Held;
using K = KeyCode;
using O = KeyOwner;

// A menu item's shortcut: Ctrl with a letter, or a function key alone.
constexpr KeyRow ctrlItem(char letter, Command command, std::string_view help, int line) {
    // The values fill KeyRow by position, with ctrl, shift and alt in that order. A field added in
    // the middle of KeyRow shifts the later ones here, in the other helpers and in the rows
    // written out below. The empty keys text makes keysOf build the name itself, such as Ctrl+N.
    return {K::letter, K::other, letter, {}, H::yes, H::no, H::no, inBoth, O::game, A::command, command,
            K::other, {}, help, line};
}
constexpr KeyRow fItem(KeyCode code, Command command, std::string_view help, int line) {
    // All three modifiers must be up, which keeps F9 (stop the music) apart from Shift+F9 (mute
    // everything).
    return {code, K::other, 0, {}, H::no, H::no, H::no, inBoth, O::game, A::command, command, K::other, {}, help, line};
}
// A function key with Ctrl, Shift or both.
constexpr KeyRow modFItem(Held ctrl, Held shift, KeyCode code, Command command, std::string_view help, int line) {
    // Ctrl and Shift are both stated, so the row for Shift+F10 does not also take Ctrl+Shift+F10,
    // which has a row of its own.
    return {code, K::other, 0, {}, ctrl, shift, H::no, inBoth, O::game, A::command, command, K::other, {}, help, line};
}
// A key without modifiers.
constexpr KeyRow plainKey(KeyCode code, unsigned char controls, KeyOwner owner, KeyAction action,
                          std::string_view keys, std::string_view help, int line) {
    // The command stays empty, so shortcutOf cannot take such a row for a menu item's.
    return {code, K::other, 0, {}, H::no, H::no, H::no, controls, owner, action, {}, K::other, keys, help, line};
}
// A key with Ctrl alone.
constexpr KeyRow ctrlKey(KeyCode code, unsigned char controls, KeyOwner owner, KeyAction action,
                         std::string_view help, int line) {
    return {code, K::other, 0, {}, H::yes, H::no, H::no, controls, owner, action, {}, K::other, {}, help, line};
}

// The help's lines, in the order the terminal prints them.
enum HelpLine {
    // Zero equals KeyRow's default helpLine, so a row that names no line stays out of the help.
    // The rest count up from tabLine = 1 to helpLine = 12, and a line inserted here renumbers
    // those after it.
    notInHelp = 0,
    tabLine,
    textLine,
    listLine,
    menuLine,
    viewLine,      // the function keys of the menu
    soundLine,     // the sound's levels and the game's voice
    connectLine,   // Ctrl with a letter
    newsLine,
    escapeLine,
    itemLine,
    emoteLine,
    helpLine,
};

// to_array counts the rows, so there is no size to update. Runs rely on the order of KeyCode:
// pageUp to end takes in pageUp, pageDown, home and end, and up to right takes the four arrows.
// When two rows of one owner fit the same press in the same control, findKey reaches only the
// earlier one.
const std::array kKeys = std::to_array<KeyRow>({
    // ---- the menu's shortcuts, in either control
    fItem(K::f1, C::playerList, "玩家列表", viewLine),
    fItem(K::f2, C::generalsList, "将士列表", viewLine),
    fItem(K::f3, C::record, "本次战绩", viewLine),
    fItem(K::f4, C::news, "游戏公告", viewLine),
    fItem(K::f9, C::musicPause, "停止音乐", viewLine),
    fItem(K::f10, C::volumeUp, "增加音量", viewLine),
    fItem(K::f11, C::volumeDown, "减小音量", viewLine),
    fItem(K::f12, C::homePage, "Velmora网首页", viewLine),
    modFItem(H::no, H::yes, K::f9, C::muteAll, "全部静音：开或关", soundLine),
    modFItem(H::no, H::yes, K::f10, C::effectsUp, "增加音效音量", soundLine),
    modFItem(H::no, H::yes, K::f11, C::effectsDown, "减小音效音量", soundLine),
    modFItem(H::yes, H::no, K::f10, C::voiceUp, "增加语音音量", soundLine),
    modFItem(H::yes, H::no, K::f11, C::voiceDown, "减小语音音量", soundLine),
    modFItem(H::yes, H::yes, K::f10, C::voiceFaster, "语音加快", soundLine),
    modFItem(H::yes, H::yes, K::f11, C::voiceSlower, "语音减慢", soundLine),
    modFItem(H::no, H::yes, K::f12, C::nextVoice, "换一种语音", soundLine),
    ctrlItem('N', C::newGame, "新游戏", connectLine),
    ctrlItem('C', C::continueGame, "继续游戏", connectLine),
    ctrlItem('Y', C::reportScore, "上报战绩", connectLine),
    ctrlItem('I', C::recommendedServers, "从推荐服务器进入（终端里 Ctrl+I 就是 Tab，请用 Alt+F 菜单）", connectLine),
    ctrlItem('S', C::hostServer, "建立服务器", notInHelp),  // the terminal does not host

    // ---- the session's keys
    plainKey(K::escape, inBoth, O::game, A::escape, {}, "在免战、隐藏和常态之间切换；战斗中撤退或逃跑", escapeLine),
    {K::digit0, K::digit9, 0, {}, H::yes, H::no, H::no, inBoth, O::game, A::emote, {}, K::other, "Ctrl+0…Ctrl+9",
     "表情（选择技能和回合演示时）", emoteLine},
    plainKey(K::pageUp, inText, O::game, A::olderNews, {}, "更早的公告", newsLine),
    plainKey(K::pageDown, inText, O::game, A::newerNews, {}, "更新的公告", newsLine),
    ctrlKey(K::home, inText, O::game, A::oldestNews, "最早的公告", newsLine),
    ctrlKey(K::end, inText, O::game, A::newestNews, "最新的公告", newsLine),
    plainKey(K::space, inList, O::game, A::itemInfo, "空格", "查看所选一项的信息", itemLine),
    plainKey(K::enter, inList, O::game, A::itemAct, "回车", "对所选一项进行操作", itemLine),

    // ---- the hosting window's keys
    plainKey(K::escape, inText, O::host, A::hideToTray, {}, "隐藏到系统托盘", notInHelp),
    {K::pageUp, K::pageDown, 0, {}, H::no, H::no, H::no, inText, O::host, A::hostNews, {}, K::other, "PgUp、PgDn",
     "战场公告", notInHelp},
    {K::home, K::end, 0, {}, H::yes, H::any, H::no, inText, O::host, A::hostNews, {}, K::other, "Ctrl+Home、Ctrl+End",
     "战场公告", notInHelp},
    plainKey(K::enter, inList, O::host, A::sendNotice, "回车", "向全体玩家发布所选的昭告", notInHelp),

    // ---- the window's own: what its two controls keep, and its keys for a text missed
    {K::up, K::right, 0, {}, H::any, H::any, H::no, inText, O::window, A::reviewText, {}, K::other, "方向键",
     "在文字中移动", notInHelp},
    {K::home, K::end, 0, {}, H::no, H::any, H::no, inText, O::window, A::reviewText, {}, K::other, "Home、End",
     "到行首、行尾", notInHelp},
    {K::letter, K::other, 'A', {}, H::yes, H::no, H::no, inText, O::window, A::reviewText, {}, K::other, {},
     "选中全部文字", notInHelp},
    {K::tab, K::other, 0, {}, H::any, H::any, H::any, inBoth, O::window, A::switchControl, {}, K::other, {},
     "在显示编辑框和选择列表框之间切换", notInHelp},
    {K::up, K::down, 0, {}, H::no, H::any, H::no, inList, O::window, A::walkList, {}, K::other, "上下箭头",
     "移动", notInHelp},
    {K::pageUp, K::end, 0, {}, H::no, H::any, H::no, inList, O::window, A::walkList, {}, K::other,
     "Home、End、PgUp、PgDn", "移动", notInHelp},
    plainKey(K::f5, inBoth, O::window, A::repeatText, {}, "重复最后一段文字", notInHelp),
    plainKey(K::f6, inBoth, O::window, A::olderText, {}, "前一段文字（最近100段）", notInHelp),
    plainKey(K::f7, inBoth, O::window, A::newerText, {}, "后一段文字", notInHelp),
    plainKey(K::f8, inBoth, O::window, A::speakEveryText, {}, "游戏自己朗读每段文字：开或关", notInHelp),

    // ---- the terminal's own
    {K::tab, K::other, 0, {}, H::no, H::any, H::no, inBoth, O::terminal, A::switchControl, {}, K::other, {},
     "在显示编辑框和选择列表框之间切换", tabLine},
    {K::up, K::down, 0, {}, H::no, H::any, H::no, inText, O::terminal, A::reviewText, {}, K::other,
     "显示编辑框：上下箭头、Home、End", "逐行朗读", textLine},
    {K::home, K::end, 0, {}, H::no, H::any, H::no, inText, O::terminal, A::reviewText, {}, K::other, {}, {},
     notInHelp},  // told with the row above
    {K::up, K::down, 0, {}, H::no, H::any, H::no, inList, O::terminal, A::walkList, {}, K::other,
     "选择列表框：上下箭头、Home、End、PgUp、PgDn", "移动", listLine},
    {K::pageUp, K::end, 0, {}, H::no, H::any, H::no, inList, O::terminal, A::walkList, {}, K::other, {}, {},
     notInHelp},  // told with the row above
    // The news keys of 显示编辑框 act wherever the focus is.
    {K::home, K::end, 0, {}, H::yes, H::no, H::no, inList, O::terminal, A::textBoxKey, {}, K::other, {}, {},
     notInHelp},
    {K::letter, K::other, 0, {}, H::any, H::any, H::yes, inBoth, O::terminal, A::openMenu, {}, K::other, "菜单：",
     "（终端里是 Esc 紧接着字母）", menuLine},
    {K::other, K::other, 0, "<", H::any, H::any, H::yes, inBoth, O::terminal, A::standIn, {}, K::home, "Alt+<",
     "同 Ctrl+Home（终端发不出时）", newsLine},
    {K::other, K::other, 0, ">", H::any, H::any, H::yes, inBoth, O::terminal, A::standIn, {}, K::end, "Alt+>",
     "同 Ctrl+End", newsLine},
    {K::digit0, K::digit9, 0, {}, H::no, H::any, H::yes, inBoth, O::terminal, A::standIn, {}, K::other,
     "Alt+0…Alt+9", "同 Ctrl+0…Ctrl+9（终端里的表情键）", emoteLine},
    {K::other, K::other, 0, "?", H::no, H::any, H::no, inBoth, O::terminal, A::showKeys, {}, K::other, "?", "本帮助",
     helpLine},
});

// With any the modifier's state is ignored; otherwise the two sides must agree, so no with the
// modifier up compares false with false and matches.
bool heldMatches(Held held, bool down) { return held == Held::any || (held == Held::yes) == down; }

KeyCode lastOf(const KeyRow& row) { return row.last == K::other ? row.code : row.last; }

bool matches(const KeyRow& row, const Key& key, std::string_view typed) {
    if (!heldMatches(row.ctrl, key.ctrl) || !heldMatches(row.shift, key.shift) || !heldMatches(row.alt, key.alt))
        return false;
    // Rows known by their typed text are settled here and do not reach the range test. Their code
    // is other, so that test would match them with any unnamed key, whatever it typed.
    if (!row.typed.empty()) return key.code == K::other && typed == row.typed;
    // KeyCode values are compared as a range: for Ctrl+5 the emote row runs from digit0 to digit9
    // and digit5 lies inside. For a single key both ends are the same.
    if (key.code < row.code || key.code > lastOf(row)) return false;
    // A row for one letter holds the capital, so a key carrying 'n' would not match ctrlItem('N').
    // A letter of 0 takes any, which lets one row cover Alt with whichever menu letter.
    return row.code != K::letter || row.letter == 0 || row.letter == key.letter;
}

// A row's controls are bits while Control is a plain enum, so the focus is turned into the bit to
// test.
constexpr unsigned char controlBit(Control c) { return c == Control::text ? inText : inList; }

}  // namespace

std::span<const KeyRow> keyTable() {
    // The table lives as long as the program, so this span and the row pointers from findKey stay
    // valid and belong to no caller.
    return {kKeys.data(), kKeys.size()};
}

// The owner is part of the question because one press can have several meanings: Escape in the
// text control finds the escape row for the game but hideToTray for the host. Null says only that
// this owner has no such key there.
const KeyRow* findKey(KeyOwner owner, Control control, const Key& key, std::string_view typed) {
    for (const KeyRow& row : keyTable())
        if (row.owner == owner && (row.controls & controlBit(control)) && matches(row, key, typed)) return &row;
    return nullptr;
}

// The focus is not asked, since the command rows all act in both controls. Extra modifiers spoil
// the match: Ctrl+Shift+N gives nothing.
std::optional<Command> commandForShortcut(const Key& key) {
    for (const KeyRow& row : keyTable())
        if (row.owner == O::game && row.action == A::command && matches(row, key, {})) return row.command;
    return std::nullopt;
}

// For a run this is its start, so the emote row gives Ctrl+0. A modifier marked any counts as not
// held.
Key firstKey(const KeyRow& row) {
    Key k;
    k.code = row.code;
    k.letter = row.letter;
    k.ctrl = row.ctrl == Held::yes;
    k.shift = row.shift == Held::yes;
    k.alt = row.alt == Held::yes;
    return k;
}

// The reverse of commandForShortcut. A row kept out of the help, such as hostServer's, is still
// found.
std::optional<Key> shortcutOf(Command command) {
    for (const KeyRow& row : keyTable())
        if (row.owner == O::game && row.action == A::command && row.command == command) return firstKey(row);
    return std::nullopt;
}

std::string keysOf(const KeyRow& row) {
    if (row.action == A::openMenu) {
        // The menus of the bar by their access letters: "Alt+F 文件，Alt+V 查看 …".
        std::string menus(row.keys);
        for (const MenuEntry& e : menuTable()) {
            // In a caption like 文件(&F) the letter stands two places after the start of the mark
            // and the name before it, which gives Alt+F 文件.
            const std::size_t amp = e.caption.find("(&");
            // Only the top level of the bar is wanted. The last test keeps the index amp + 2
            // inside the caption when it ends right after the mark.
            if (e.depth != 0 || amp == std::string_view::npos || amp + 2 >= e.caption.size()) continue;
            // menus starts as the row's own label, so it is longer than keys only once a menu has
            // been added; the first one gets no comma before it.
            if (menus.size() > row.keys.size()) menus += "，";
            menus += "Alt+" + std::string(1, e.caption[amp + 2]) + " " + std::string(e.caption.substr(0, amp));
        }
        return menus;
    }
    if (!row.keys.empty()) return std::string(row.keys);
    // Rows for typed characters must bring their own keys text: their code is other, so Alt+<
    // would come out here as Alt+?.
    return keyName(firstKey(row));
}

std::string_view viewKeysHelp(int listView) {
    struct ViewKeys {
        int view;
        std::string_view help;
    };
    static constexpr std::array<ViewKeys, 8> kViews = {{
        {generalsView, "武将列表：空格 查看武将信息，回车 进行操作（战斗中：出战）。"},
        {playersView, "玩家列表：空格 查看对方战绩，回车 挑战对方。"},
        {skillChoiceView, "选择技能：回车 使用技能，空格 技能说明，Ctrl+0…Ctrl+9 表情（终端里用 Alt+0…Alt+9）。"},
        {roundPlaybackView, "回合演示：Ctrl+0…Ctrl+9 表情（终端里用 Alt+0…Alt+9），Esc 逃跑。"},
        {battleEndView, "交战结束：Esc 撤退。"},
        {campMenuView, "营帐：回车 执行所选的命令。"},
        {recommendedServersView, "推荐服务器：回车 进入新游戏，空格 继续上次的游戏。"},
        {soundCheckView, "声音练习：回车 听所选的声音。"},
    }};
    for (const ViewKeys& v : kViews)
        if (v.view == listView) return v.help;
    // noView and noticeSendView have no entry above and end here.
    return {};
}

}  // namespace sanguo::client
