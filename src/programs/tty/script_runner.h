#pragma once
// sanguo-tty's script: the lines of standard input when it is not a terminal,
// one action each, run in turn against the front end. A "wait" holds the
// script until its text has been printed, a "sleep" for a time; the program
// ends at the end of the input, at "quit", or when a wait runs out.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "programs/tty/tty_front_end.h"

namespace sanguo::tty {

// How long a "wait" holds the script before the program gives up.
inline constexpr int kScriptWaitLimitMs = 20000;
// The exit status when a wait ran out.
inline constexpr int kScriptWaitFailed = 3;

// What the script needs of its program: time, standard error and the way out.
struct ScriptHost {
    // Runs the action later: after ms milliseconds, or after the current event when ms is 0.
    std::function<void(int ms, std::function<void()> action)> later;
    // A line for standard error ("sanguo-tty: line 3: ...").
    std::function<void(const std::string& line)> complain;
    // Ends the program with this status.
    std::function<void(int status)> quit;
    // The program is on its way out: no line is run any more.
    std::function<bool()> leaving;
};

class ScriptRunner {
public:
    // Listens to everything printed (for the waits) from now on.
    ScriptRunner(TtyFrontEnd& frontEnd, Output& out, ScriptHost host);
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Bytes of the script as they are read; each whole line is run in its turn.
    void feed(std::string_view bytes);
    // The input has ended: a last line without a line break is run too, and the
    // program ends once every line has been run.
    void endOfInput();

private:
    // Whether the awaited text has been printed since the last wait found its own.
    bool found() const;
    // The wait is over: the next wait looks after the text this one found.
    void stopWaiting();
    void run();
    void perform(const std::string& line);
    bool leaving() const { return host_.leaving && host_.leaving(); }

    TtyFrontEnd& frontEnd_;
    Output& out_;
    ScriptHost host_;
    std::string pending_;
    std::deque<std::string> lines_;
    bool ended_ = false;
    bool sleeping_ = false;
    bool running_ = false;
    bool checkScheduled_ = false;
    std::optional<std::string> waitingFor_;
    int waitNumber_ = 0;  // which wait the time limit belongs to
    std::size_t mark_ = 0;
    int lineNumber_ = 0;
    int waitLine_ = 0;
};

}  // namespace sanguo::tty
