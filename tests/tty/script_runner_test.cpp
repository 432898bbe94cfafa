// The script runner against the terminal front end in the test's own process:
// its waits and its time limit on a clock the test moves, so what runs inside
// an event and what after it can be seen.

#include "programs/tty/script_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace sanguo::tty {
namespace {


// A front end without a session, and a program whose time the test moves.
struct ScriptedScreen {
    Output out{[](std::string_view) {}};
    TtyFrontEnd frontEnd{out};
    struct Later {
        int dueMs;
        std::function<void()> action;
    };
    std::vector<Later> later;
    int nowMs = 0;
    std::vector<std::string> complaints;
    std::vector<int> quits;
    ScriptRunner script{frontEnd, out,
                        ScriptHost{[this](int ms, std::function<void()> a) { later.push_back({nowMs + ms, a}); },
                                   [this](const std::string& line) { complaints.push_back(line); },
                                   [this](int status) { quits.push_back(status); }, [this] { return !quits.empty(); }}};

    // Time passes: what was due by then runs, in order.
    void elapse(int ms) {
        nowMs += ms;
        for (;;) {
            auto due = std::find_if(later.begin(), later.end(), [this](const Later& l) { return l.dueMs <= nowMs; });
            if (due == later.end()) return;
            const std::function<void()> action = due->action;
            later.erase(due);
            action();
        }
    }
    std::size_t count(std::string_view text) const {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = out.all().find(text, at)) != std::string::npos; at += text.size()) ++n;
        return n;
    }
};

TEST(ScriptRunner, AWaitHoldsTheScriptUntilItsTextIsPrintedAndTheNextLineRunsAfterThatEventNotInsideIt) {
    ScriptedScreen s;
    s.script.feed("?\nwait 【按键】\nwait 【按键】\n?\nwait 对方已经离开\nok\n");
    // The first wait finds the help printed before it; the second wants it printed again.
    EXPECT_EQ(s.count("【按键】"), 1u);
    s.elapse(0);
    EXPECT_EQ(s.count("【按键】"), 1u);

    s.frontEnd.printHelp();  // printed by something else than the script
    EXPECT_EQ(s.count("【按键】"), 1u + 1u);
    s.elapse(0);  // after that event: the help of line 4, then the wait of line 5 holds
    EXPECT_EQ(s.count("【按键】"), 3u);

    // A box opens: "ok" waits for the event that opened it to end.
    s.frontEnd.questions().ask(Question{1, Topic::information, QuestionKind::messageOk, "对方已经离开了战场。", "", {}});
    EXPECT_TRUE(s.frontEnd.questionOpen());
    s.elapse(0);
    EXPECT_FALSE(s.frontEnd.questionOpen());

    // The time limits of the waits that were met count no more; the end of input ends the program.
    s.elapse(kScriptWaitLimitMs);
    EXPECT_TRUE(s.quits.empty());
    s.script.endOfInput();
    EXPECT_EQ(s.quits, std::vector<int>{0});
    EXPECT_TRUE(s.complaints.empty()) << s.complaints.front();
}

TEST(ScriptRunner, AWaitThatRunsOutEndsTheProgramWithThreeAndTheLinesAfterItAreNotRun) {
    ScriptedScreen s;
    s.script.feed("# the server never says it\n\nwait 这句话不会出现\n");
    s.script.feed("?");
    s.script.endOfInput();  // the last line has no line break: it is a line all the same
    s.elapse(kScriptWaitLimitMs - 1);
    EXPECT_TRUE(s.quits.empty());
    s.elapse(1);
    EXPECT_EQ(s.quits, std::vector<int>{kScriptWaitFailed});
    EXPECT_EQ(s.complaints,
              std::vector<std::string>{"sanguo-tty: line 3: waited 20 s for \"这句话不会出现\"; it was not printed"});
    EXPECT_EQ(s.count("【按键】"), 0u);
}

}  // namespace
}  // namespace sanguo::tty
