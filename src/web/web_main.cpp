// The game in a browser: GameClient over the browser's ports. The page
// (page.js) owns the controls, the boxes, the WebSocket, the clock's Worker,
// the storage and Web Audio; this side wires them to the game the way the
// kit's PlayerSide does for the desktop (which needs Qt), and answers the
// page's events. Every call into the page goes to Module.page.

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "audio/sound_levels.h"
#include "audio/sound_rules.h"
#include "client/game_client.h"
#include "client/key_table.h"
#include "client/menu.h"
#include "client/question_queue.h"
#include "data/game_info.h"
#include "platform/clock_random.h"

using namespace sanguo;
using namespace sanguo::client;

// ------------------------------------------------------------------ the page's side

// A text the page hands back, made with _malloc; the caller frees it.
EM_JS(char*, page_string, (const char* what, const char* a, const char* b), {
    const text = Module.page[UTF8ToString(what)](UTF8ToString(a), UTF8ToString(b));
    const s = text == null ? "" : String(text);
    const n = lengthBytesUTF8(s) + 1;
    const p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});
EM_JS(int, page_int, (const char* what, int a, int b), { return Module.page[UTF8ToString(what)](a, b) | 0; });
EM_JS(void, page_text, (const char* what, const char* text, int a), {
    Module.page[UTF8ToString(what)](UTF8ToString(text), a);
});
EM_JS(void, page_texts, (const char* what, const char* a, const char* b, const char* c, int n), {
    Module.page[UTF8ToString(what)](UTF8ToString(a), UTF8ToString(b), UTF8ToString(c), n);
});
EM_JS(void, page_ints, (const char* what, int a, int b, int c), { Module.page[UTF8ToString(what)](a, b, c); });
EM_JS(int, page_bytes, (const char* what, const char* data, int length), {
    return Module.page[UTF8ToString(what)](HEAPU8.slice(data, data + length)) ? 1 : 0;
});
EM_JS(void, page_sound, (const char* what, int buffer, int copy, double left, double right), {
    Module.page[UTF8ToString(what)](buffer, copy, left, right);
});

namespace {

std::string pageString(const char* what, const std::string& a = {}, const std::string& b = {}) {
    char* p = page_string(what, a.c_str(), b.c_str());
    std::string s(p);
    std::free(p);
    return s;
}

// The game's own voice: the browser's speech, every text spoken when the
// player asked for it (F8), for a player without a screen reader.
struct PageVoice {
    bool everyText = false;
    void say(const std::string& text) { page_text("speak", text.c_str(), 0); }
    void sayIfAsked(const std::string& text) {
        if (everyText) say(text);
    }
};

// The last hundred texts, for the window's keys for a text missed (F5, F6, F7).
class WebDisplay final : public Display {
public:
    explicit WebDisplay(PageVoice& voice) : voice_(voice) {}
    void setText(const std::string& text, Caret caret) override {
        page_text("setText", text.c_str(), caret == Caret::end);
        lastText_ = text;
        history_.push_back(text);
        if (history_.size() > 100) history_.pop_front();
        historyAt_ = -1;
        voice_.sayIfAsked(text);
    }
    void appendLine(const std::string& line) override {
        page_text("appendLine", line.c_str(), 0);
        voice_.sayIfAsked(line);
    }
    void setList(const std::string& header, const std::vector<ListItem>& items) override {
        page_text("listBegin", header.c_str(), static_cast<int>(items.size()));
        for (const ListItem& item : items) page_text("listItem", item.text.c_str(), item.value);
        page_int("listEnd", 0, 0);
    }
    void clearList() override { page_int("clearList", 0, 0); }
    void selectItem(int index) override { page_int("selectItem", index, 0); }
    int selectedIndex() const override { return page_int("selectedIndex", 0, 0); }
    void enableText(bool enabled) override { page_int("enableText", enabled, 0); }
    void enableList(bool enabled) override { page_int("enableList", enabled, 0); }
    void focusText() override { page_int("focusText", 0, 0); }
    void focusList() override { page_int("focusList", 0, 0); }

    // The last text again, in 显示编辑框 and once more to the screen reader.
    // False when there is none.
    bool repeatLastText() {
        if (lastText_.empty()) return false;
        historyAt_ = -1;
        showAgain(lastText_);
        return true;
    }
    // One text further back (-1) or on (+1); false at an end.
    bool walkHistory(int step) {
        if (history_.empty()) return false;
        const int last = static_cast<int>(history_.size()) - 1;
        const int at = (historyAt_ < 0 ? last : historyAt_) + step;
        if (at < 0 || at > last) return false;
        historyAt_ = at;
        showAgain("第" + std::to_string(at + 1) + "条，共" + std::to_string(last + 1) + "条：\r\n" +
                  history_[static_cast<std::size_t>(at)]);
        return true;
    }

private:
    void showAgain(const std::string& text) {
        page_text("setText", text.c_str(), 0);
        focusText();
        voice_.sayIfAsked(text);
    }
    PageVoice& voice_;
    std::string lastText_;
    std::deque<std::string> history_;
    int historyAt_ = -1;
};

class WebQuestions final : public QuestionView {
public:
    explicit WebQuestions(PageVoice& voice) : voice_(voice) {}
    void showQuestion(const Question& q) override {
        page_int("questionKind", static_cast<int>(q.kind), static_cast<int>(q.topic));
        page_texts("showQuestion", q.text.c_str(), q.title.c_str(), q.initial.c_str(), q.id);
        voice_.sayIfAsked(q.title + "\n" + q.text);
    }

private:
    PageVoice& voice_;
};

// The WebSocket to the battlefield's web port: one binary message per game message.
class WebLink final : public Link {
public:
    void connect(const std::string& host, int port) override { page_text("connect", host.c_str(), port); }
    bool send(std::string_view message) override {
        return page_bytes("send", message.data(), static_cast<int>(message.size())) != 0;
    }
    void close() override { page_int("closeLink", 0, 0); }
};

// The battle's clock ticks in a Worker: a hidden tab slows the page's own timers.
class WebClock final : public Clock {
public:
    void setPeriod(int milliseconds) override { page_int("setClockPeriod", milliseconds, 0); }
};

// config.ini and settings.ini as the browser's storage.
class WebSettings final : public Settings {
public:
    std::string read(const std::string& section, const std::string& key) override {
        return pageString("readSetting", "config/" + section, key);
    }
    void write(const std::string& section, const std::string& key, const std::string& value) override {
        page_texts("writeSetting", ("config/" + section).c_str(), key.c_str(), value.c_str(), 0);
    }
    std::string readPlayerSetting(const std::string& section, const std::string& key) override {
        return pageString("readSetting", "player/" + section, key);
    }
    void writePlayerSetting(const std::string& section, const std::string& key, const std::string& value) override {
        page_texts("writeSetting", ("player/" + section).c_str(), key.c_str(), value.c_str(), 0);
    }
    ClientConstants constants() const override {
        ClientConstants c;
        c.helpPage = "游戏操作说明.html";
        return c;
    }
};

class WebSystem final : public System {
public:
    std::string hostName() override { return pageString("hostName"); }
    std::string ipAddress() override { return {}; }  // a page is not told its address
    // The computer's identity: a random id the page keeps in its storage.
    std::string diskIdentity() override { return pageString("identity"); }
    std::string dateTimeText() override {
        const std::time_t now = std::time(nullptr);
        char buf[32];
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
        return buf;
    }
    void setClipboard(const std::string& text) override { page_text("setClipboard", text.c_str(), 0); }
    void openAddress(const std::string& address) override { page_text("openAddress", address.c_str(), 0); }
    void httpGet(int requestId, const std::string& url) override { page_text("httpGet", url.c_str(), requestId); }
};

// Web Audio, panned at the game's law: each side's gain is the channel volume
// the core's panToChannelVolumes gives, as for the desktop's mixer.
class WebSound final : public Sound {
public:
    void playSound(const std::string& name) override { page_text("playSound", name.c_str(), 0); }
    SoundBuffer createBuffer() override {
        const SoundBuffer id = ++last_;
        buffers_.push_back({id, 0, 0, 0});
        return id;
    }
    void loadBuffer(SoundBuffer buffer, const std::string& name, int copies) override {
        Buffer* b = find(buffer);
        if (!b) return;
        b->copies = copies < 1 ? 1 : copies;
        b->current = 0;
        page_text("loadBuffer", name.c_str(), buffer);
    }
    void play(SoundBuffer buffer, int pan) override {
        Buffer* b = find(buffer);
        if (!b || b->copies == 0) return;
        b->pan = clampPan(pan);
        const CopyChoice c =
            chooseCopy(b->copies, b->current, [&](int copy) { return page_int("soundingCopy", buffer, copy) != 0; });
        b->current = c.nextCurrent;
        if (c.copy < 0) return;
        const ChannelVolumes v = panToChannelVolumes(b->pan);
        page_sound("playBuffer", buffer, c.copy, v.left / 255.0, v.right / 255.0);
    }
    void setPan(SoundBuffer buffer, int pan) override {
        Buffer* b = find(buffer);
        if (!b) return;
        b->pan = clampPan(pan);
        const ChannelVolumes v = panToChannelVolumes(b->pan);
        page_sound("panBuffer", buffer, -1, v.left / 255.0, v.right / 255.0);
    }
    int pan(SoundBuffer buffer) const override {
        for (const Buffer& b : buffers_)
            if (b.id == buffer) return b.pan;
        return 0;
    }
    void destroyBuffer(SoundBuffer buffer) override {
        std::erase_if(buffers_, [buffer](const Buffer& b) { return b.id == buffer; });
        page_int("destroyBuffer", buffer, 0);
    }
    void setVolume(int percent) override { page_int("setSoundVolume", percent < 0 ? 0 : percent > 100 ? 100 : percent, 0); }
    std::string silenceReason() const override { return {}; }

private:
    struct Buffer {
        SoundBuffer id;
        int copies;
        int current;
        int pan;
    };
    Buffer* find(SoundBuffer id) {
        for (Buffer& b : buffers_)
            if (b.id == id) return &b;
        return nullptr;
    }
    SoundBuffer last_ = 0;
    std::vector<Buffer> buffers_;
};

class WebMusic final : public MusicPlayer {
public:
    bool open(const std::string& name) override {
        left_ = right_ = 100;
        page_text("musicOpen", name.c_str(), 0);
        return true;
    }
    void close() override { page_int("musicClose", 0, 0); }
    MusicState state() const override { return static_cast<MusicState>(page_int("musicState", 0, 0)); }
    void play() override { page_int("musicPlay", -1, 0); }
    void playFrom(int positionMs) override { page_int("musicPlay", positionMs < 0 ? 0 : positionMs, 0); }
    void pause() override { page_int("musicPause", 0, 0); }
    void resume() override { page_int("musicPlay", -1, 0); }
    int leftVolume() const override { return left_; }
    int rightVolume() const override { return right_; }
    void setLeftVolume(int volume) override {
        if (volume < 0 || volume > 100) return;
        left_ = volume;
        page_int("musicVolumes", left_, right_);
    }
    void setRightVolume(int volume) override {
        if (volume < 0 || volume > 100) return;
        right_ = volume;
        page_int("musicVolumes", left_, right_);
    }

private:
    int left_ = 100, right_ = 100;
};

// The browser's side of the game: what the kit's PlayerSide is for the desktop.
struct BrowserSide {
    PageVoice voice;
    WebDisplay display{voice};
    WebQuestions view{voice};
    QuestionQueue questions{view};
    WebLink link;
    WebClock clock;
    WebSettings settings;
    WebSystem system;
    WebSound sound;
    WebMusic music;
    ClockRandom random;
    GameClient game{ClientPorts{display, questions, link, clock, settings, system, sound, music, random}};

    BrowserSide() {
        questions.answerGameTo([this](const Answer& a) { game.onAnswer(a); });
        // The game's voice at the player's volume, rate and voice (Ctrl+F10/F11,
        // Ctrl+Shift+F10/F11, Shift+F12), told at the start and at each change.
        game.tellLevels([](const SoundLevels& l) { page_ints("voiceLevels", l.voice, l.rate, l.voiceIndex); });
        voice.everyText = settings.readPlayerSetting("speech", "everything") == "1";
        page_int("speakEveryText", voice.everyText, 0);
    }

    // The window's own keys for a text missed, and the switch of the game's voice.
    void windowKey(KeyAction action) {
        switch (action) {
            case KeyAction::repeatText:
                if (!display.repeatLastText()) sound.playSound("ban");
                return;
            case KeyAction::olderText:
            case KeyAction::newerText:
                if (!display.walkHistory(action == KeyAction::olderText ? -1 : +1)) sound.playSound("ban");
                return;
            case KeyAction::speakEveryText: return switchVoice();
            default: return;
        }
    }

    // F8. A browser without a voice says so, and the switch stays off.
    void switchVoice() {
        if (!voice.everyText && page_int("speechVoices", 0, 0) == 0) {
            sound.playSound("ban");
            display.setText("这个浏览器没有可用的语音，游戏不能自己朗读文字。", Caret::start);
            display.focusText();
            return;
        }
        voice.everyText = !voice.everyText;
        settings.writePlayerSetting("speech", "everything", voice.everyText ? "1" : "0");
        page_int("speakEveryText", voice.everyText, 0);
        const std::string said = voice.everyText ? "游戏自己朗读每段文字：开。" : "游戏自己朗读每段文字：关。";
        display.setText(said, Caret::start);  // spoken there when it is on
        display.focusText();
        if (!voice.everyText) voice.say(said);
    }

    // A menu command, as the window carries it out: nothing while the item is
    // disabled; what the game leaves to the front end, the page does.
    void command(Command c) {
        if (!game.menuState(c).enabled) return;
        if (game.onCommand(c)) return;
        if (c == Command::exitGame) {
            page_int("exitGame", 0, 0);
        } else {
            sound.playSound("ban");  // a page hosts no battlefield
        }
    }
};

std::unique_ptr<BrowserSide> side;

// A text for the page, made with malloc; the page frees it.
char* handedOut(const std::string& text) {
    char* p = static_cast<char*>(std::malloc(text.size() + 1));
    std::copy(text.begin(), text.end(), p);
    p[text.size()] = '\0';
    return p;
}

}  // namespace

// ------------------------------------------------------------------ the page's events

extern "C" {

EMSCRIPTEN_KEEPALIVE void sanguo_start() {
    side = std::make_unique<BrowserSide>();
    side->game.onStart();
}

// A key on one of the two controls (control 0: 显示编辑框, 1: 选择列表框, -1:
// elsewhere on the page, where only the menu's and the window's shortcuts
// act). 1: the game took it (the page keeps the browser from acting on it);
// 0: the control's own (Tab, the list's arrows, the text's review keys),
// which the page leaves to the browser or its list.
EMSCRIPTEN_KEEPALIVE int sanguo_key(int control, int code, int ctrl, int shift, int alt, int letter) {
    if (!side) return 0;
    Key k;
    k.code = static_cast<KeyCode>(code);
    k.ctrl = ctrl, k.shift = shift, k.alt = alt;
    k.letter = static_cast<char>(letter);
    if (const std::optional<Command> cmd = commandForShortcut(k)) {
        side->command(*cmd);
        return 1;
    }
    const Control c = control == 1 ? Control::list : Control::text;
    if (const KeyRow* own = findKey(KeyOwner::window, c, k)) {
        switch (own->action) {
            case KeyAction::switchControl:
            case KeyAction::walkList:
            case KeyAction::reviewText: return 0;
            case KeyAction::repeatText:
            case KeyAction::olderText:
            case KeyAction::newerText:
            case KeyAction::speakEveryText:  // the window's, wherever the focus is on the page
                side->windowKey(own->action);
                return 1;
            default: break;
        }
    }
    if (control < 0) return 0;  // outside the two controls only the menu's and the window's shortcuts act
    side->game.onKey(c, k);
    return 1;
}

EMSCRIPTEN_KEEPALIVE void sanguo_command(int command) {
    if (side) side->command(static_cast<Command>(command));
}

// The menu bar as it stands: one row per entry, "depth\tcommand\tenabled\tvisible\tticked\tcaption",
// command -1 for a menu. The caller frees it.
EMSCRIPTEN_KEEPALIVE char* sanguo_menu() {
    std::string out;
    for (const MenuEntry& e : menuTable()) {
        std::string caption(e.caption);
        int command = -1, enabled = 1, visible = 1, ticked = 0;
        if (e.command && side) {
            const MenuItemState s = side->game.menuState(*e.command);
            command = static_cast<int>(*e.command);
            enabled = s.enabled, visible = s.visible, ticked = s.ticked;
            if (!s.caption.empty()) caption = s.caption;
        }
        if (e.command) {
            if (const std::optional<Key> k = shortcutOf(*e.command)) caption += "\t" + keyName(*k);
        }
        out += std::to_string(e.depth) + "\t" + std::to_string(command) + "\t" + std::to_string(enabled) + "\t" +
               std::to_string(visible) + "\t" + std::to_string(ticked) + "\t" + caption + "\n";
    }
    return handedOut(out);
}

// The welcome box: its title, a line break, its text. The caller frees it.
EMSCRIPTEN_KEEPALIVE char* sanguo_welcome() { return handedOut(std::string(kWelcomeTitle) + "\n" + welcomeText()); }

EMSCRIPTEN_KEEPALIVE void sanguo_answer(int button, const char* text) {
    if (side) side->questions.answer(static_cast<Button>(button), text ? text : "");
}

EMSCRIPTEN_KEEPALIVE void sanguo_connected() {
    if (side) side->game.onConnected();
}
EMSCRIPTEN_KEEPALIVE void sanguo_connect_failed() {
    if (side) side->game.onConnectFailed();
}
EMSCRIPTEN_KEEPALIVE void sanguo_message(const char* bytes, int length) {
    if (side) side->game.onMessage(std::string_view(bytes, static_cast<size_t>(length)));
}
EMSCRIPTEN_KEEPALIVE void sanguo_closed() {
    if (side) side->game.onClosed();
}
EMSCRIPTEN_KEEPALIVE void sanguo_tick() {
    if (side) side->game.onTick();
}
EMSCRIPTEN_KEEPALIVE void sanguo_http_page(int requestId, int ok, const char* bytes, int length) {
    if (side) side->game.onHttpPage(requestId, ok != 0, std::string_view(bytes, static_cast<size_t>(length)));
}

// The level (0..255) of one side at a pan, by the game's law: what the page's
// left (side 0) and right (side 1) gains are set to, over 255.
EMSCRIPTEN_KEEPALIVE int sanguo_channel_volume(int pan, int side) {
    const ChannelVolumes v = panToChannelVolumes(pan);
    return side ? v.right : v.left;
}

}  // extern "C"
