/*
 * Gives a GameClient ports that record what it asks for, so that a test can drive it step by step
 * and compare the results. Messages, answers, keys and ticks go in through ClientHarness, and what
 * the client shows, asks, sends or plays is left in public fields of the ports. Nothing comes back
 * by itself: a recorded connection, question or clock period has no effect until the test makes
 * the matching call. The login helpers play the opening exchange and then clear part of the
 * records, so that later checks start after it.
 */
#pragma once
// Fakes of the player's ports (the sound ports and Random are in sound_ports.h and random_ports.h),
// and a fixture that drives one GameClient.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "client/client_ports.h"
#include "client/game_client.h"
#include "protocol/gbk.h"
#include "random_ports.h"
#include "sound_ports.h"

namespace sanguo::client::testing {

using sanguo::testing::FakeMusic;
using sanguo::testing::LowestRandom;
using sanguo::testing::RecordingSound;

class RecordingDisplay : public Display {
public:
    std::string text;
    std::string header;
    std::vector<ListItem> items;
    bool listShown = false;  // false after clearList
    // -1 means no item is selected; setList and clearList both return to it.
    int selected = -1;
    bool textEnabled = true, listEnabled = true;
    enum class Focus { none, text, list } focus = Focus::none;
    Caret caret = Caret::start;

    void setText(const std::string& t, Caret c) override {
        text = t;
        caret = c;
    }
    void appendLine(const std::string& line) override {
        // The line break goes before the line, so appending "a" to an empty text gives "\r\na".
        text += "\r\n" + line;
        caret = Caret::end;
    }
    void setList(const std::string& h, const std::vector<ListItem>& i) override {
        header = h;
        items = i;
        listShown = true;
        selected = -1;
    }
    void clearList() override {
        header.clear();
        items.clear();
        listShown = false;
        selected = -1;
    }
    // Takes the index as given, without holding it to the number of items.
    void selectItem(int index) override { selected = index; }
    int selectedIndex() const override { return selected; }
    void enableText(bool e) override { textEnabled = e; }
    void enableList(bool e) override { listEnabled = e; }
    void focusText() override { focus = Focus::text; }
    void focusList() override { focus = Focus::list; }

    std::vector<std::string> itemTexts() const {
        std::vector<std::string> out;
        for (const ListItem& i : items) out.push_back(i.text);
        return out;
    }
    std::vector<int> itemValues() const {
        std::vector<int> out;
        for (const ListItem& i : items) out.push_back(i.value);
        return out;
    }
};

class RecordingDialogs : public Dialogs {
public:
    // Questions pile up in order, and the last one is what ClientHarness::answer replies to.
    std::vector<Question> asked;
    void ask(const Question& q) override { asked.push_back(q); }
};

class RecordingLink : public Link {
public:
    std::vector<std::string> sent;  // as UTF-8, for readable comparisons
    std::vector<std::pair<std::string, int>> connects;
    // While set, send returns false and records nothing, so a lost message does not show up in
    // sent.
    bool failing = false;
    void connect(const std::string& host, int port) override { connects.emplace_back(host, port); }
    bool send(std::string_view gbk) override {
        if (failing) return false;
        sent.push_back(fromGbkLossy(gbk));
        return true;
    }
    void close() override {}
};

class RecordingClock : public Clock {
public:
    // Every period asked for, in order. No timer runs; ticks come from ClientHarness::ticks.
    std::vector<int> periods;
    void setPeriod(int ms) override { periods.push_back(ms); }
};

class MemorySettings : public Settings {
public:
    std::map<std::string, std::string> values;  // "section/key"
    std::string read(const std::string& s, const std::string& k) override {
        auto it = values.find(s + "/" + k);
        // A key that was never written reads as an empty string, the same as one stored empty.
        return it == values.end() ? std::string() : it->second;
    }
    void write(const std::string& s, const std::string& k, const std::string& v) override { values[s + "/" + k] = v; }
    // The player's settings share the map under an "own:" prefix: section "a", key "b" is kept as
    // "own:a/b", apart from the common "a/b".
    std::string readPlayerSetting(const std::string& s, const std::string& k) override { return read("own:" + s, k); }
    void writePlayerSetting(const std::string& s, const std::string& k, const std::string& v) override {
        write("own:" + s, k, v);
    }
};

class RecordingSystem : public System {
public:
    std::string clipboard;
    std::vector<std::string> opened;
    std::vector<std::pair<int, std::string>> requests;
    // Host name, address and time are fixed, so results do not depend on the machine or the moment
    // of the run.
    std::string hostName() override { return "zorv-pc"; }
    std::string ipAddress() override { return "192.168.1.7"; }
    std::string disk = "DISK-MODEL" "SN123";
    std::string diskIdentity() override { return disk; }
    std::string dateTimeText() override { return "2026-12-13 23:00:00"; }
    void setClipboard(const std::string& t) override { clipboard = t; }
    void openAddress(const std::string& a) override { opened.push_back(a); }
    // Only records the request; a test that needs a reply has to give it to the client itself.
    void httpGet(int id, const std::string& url) override { requests.emplace_back(id, url); }
};

// One player's program with all its ports recorded.
struct ClientHarness {
    RecordingDisplay display;
    RecordingDialogs dialogs;
    RecordingLink link;
    RecordingClock clock;
    MemorySettings settings;
    RecordingSystem system;
    RecordingSound sound;
    FakeMusic music;
    LowestRandom random;
    // Stays after the ports: members are built in the order they are declared and destroyed in
    // reverse, so the ports exist for as long as the client does.
    GameClient client{ClientPorts{display, dialogs, link, clock, settings, system, sound, music, random}};

    // A server message given as UTF-8 text.
    void receive(const std::string& utf8) { client.onMessage(toGbkLossy(utf8)); }
    void answer(Button b, const std::string& text = {}) {
        // With no question recorded this fails the test and returns before back() is called on an
        // empty vector.
        ASSERT_FALSE(dialogs.asked.empty());
        client.onAnswer(Answer{dialogs.asked.back().id, b, text});
    }
    // Needs at least one recorded question, which clearRecords and the login helpers remove.
    const Question& lastQuestion() const { return dialogs.asked.back(); }
    void key(Control c, KeyCode code, bool ctrl = false) { client.onKey(c, Key{code, ctrl}); }
    // Enter (or another key) on list item s.
    void onItem(int s, KeyCode code = KeyCode::enter) {
        // Moves the selection first, as the key itself carries no item number.
        display.selected = s;
        key(Control::list, code);
    }
    std::string lastSent() const { return link.sent.empty() ? std::string() : link.sent.back(); }
    std::string lastSound() const { return sound.played.empty() ? std::string() : sound.played.back(); }
    // Clears sent messages, played sounds and questions; the display, settings, connections and
    // clock periods stay as they are.
    void clearRecords() {
        link.sent.clear();
        sound.played.clear();
        dialogs.asked.clear();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) client.onTick();
    }

    // A new game as far as the first general (roster number `general`).
    void loginNew(const std::string& nickname = "刘备", int general = 1, int playerNumber = 4) {
        // Each step builds on the one before: the two answers go to the questions raised by then,
        // and the server's messages follow the connection. With the defaults the client receives
        // "01", "17044" and "17031".
        client.onStart();
        client.onCommand(Command::newGame);
        answer(Button::ok, nickname);
        answer(Button::ok, "10.0.0.1");
        client.onConnected();
        receive("01");
        receive("1704" + std::to_string(playerNumber));
        receive("1703" + std::to_string(general));
        clearRecords();
    }
    // A continued game whose army the server restores from `items` ("%3d%3d%5d\t" each).
    void loginContinued(int gold, int score, const std::string& items, int playerNumber = 4) {
        client.onStart();
        client.onCommand(Command::continueGame);
        answer(Button::ok, "10.0.0.1");
        receive("01");
        receive("1704" + std::to_string(playerNumber));
        answer(Button::ok, "刘备");
        answer(Button::ok, "");
        char head[32];
        // Gold and score are padded to eight characters each, so 500 and 20 give "1706", then 500
        // after five spaces, then 20 after six.
        std::snprintf(head, sizeof head, "1706%8d%8d", gold, score);
        receive(head + items);
        clearRecords();
    }
};

// "%3d%3d%5d" + TAB: one general of a restored army.
inline std::string armyItem(int roster, int stamina, int troops) {
    // Fixed widths, with nothing between the numbers: roster 1, stamina 100 and troops 500 give "
    // 1100  500" and the tab, 12 characters in all.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%3d%3d%5d\t", roster, stamina, troops);
    return buf;
}

}  // namespace sanguo::client::testing
