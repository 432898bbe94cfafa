/*
 * Runs the script's lines one after another until a wait, a sleep or the way out stops the loop in
 * run(). Input arrives through feed() and endOfInput(), which queue whole lines and call run();
 * timers and the output listener call run() again when a pause may be over. The output's collected
 * text and mark_ decide whether a wait is fulfilled. The host's callbacks come back on later
 * events, so each of them works from the members as they stand by then.
 */
#include "programs/tty/script_runner.h"

#include "programs/tty/script_line.h"

namespace sanguo::tty {

ScriptRunner::ScriptRunner(TtyFrontEnd& frontEnd, Output& out, ScriptHost host)
    : frontEnd_(frontEnd), out_(out), host_(std::move(host)) {
    // The listener and the timers hold this, so the runner must outlive the output's printing and
    // the host's pending actions.
    out_.setListener([this] {
        // checkScheduled_ keeps it to one pending check, however many prints come before that
        // check runs.
        if (waitingFor_ && !checkScheduled_ && found()) {
            // The next action runs after the event that printed, never inside it.
            checkScheduled_ = true;
            host_.later(0, [this] {
                checkScheduled_ = false;
                run();
            });
        }
    });
}

void ScriptRunner::feed(std::string_view bytes) {
    pending_.append(bytes);
    // "ok\nwa" queues "ok" and leaves "wa" in pending_ until its line break arrives.
    for (std::size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
        lines_.push_back(pending_.substr(0, nl));
        pending_.erase(0, nl + 1);
    }
    run();
}

void ScriptRunner::endOfInput() {
    ended_ = true;
    if (!pending_.empty()) {
        lines_.push_back(pending_);
        pending_.clear();
    }
    run();
}

// Reads *waitingFor_, so a wait must be set. Text printed after mark_ but before the "wait" line
// was reached counts too.
bool ScriptRunner::found() const { return out_.all().find(*waitingFor_, mark_) != std::string::npos; }

void ScriptRunner::stopWaiting() {
    // Call this only after found() was true, as npos plus a size would wrap. With mark_ 0 and "ab
    // Ready" printed, "Ready" is found at 3 and mark_ becomes 8.
    mark_ = out_.all().find(*waitingFor_, mark_) + waitingFor_->size();
    waitingFor_.reset();
    ++waitNumber_;  // the time limit of this wait no longer counts
}

void ScriptRunner::run() {
    // A call from inside perform() returns at once; the outer loop picks up newly queued lines
    // itself. During a sleep the timer calls run() again.
    if (sleeping_ || running_) return;
    running_ = true;
    if (waitingFor_) {
        if (!found()) {
            running_ = false;
            return;
        }
        stopWaiting();
    }
    // Each condition is tested before every line, because perform() can start a wait or a sleep or
    // end the program.
    while (!lines_.empty() && !waitingFor_ && !sleeping_ && !leaving()) {
        // A copy, since pop_front() destroys the element and "quit" clears the queue while the
        // line is in use.
        const std::string line = lines_.front();
        lines_.pop_front();
        // Empty lines and comments count too, so the numbers in complaints match the script.
        ++lineNumber_;
        perform(line);
    }
    running_ = false;
    // An open wait or sleep on the last line puts off the end; run() comes here again once it is
    // over.
    if (lines_.empty() && ended_ && !waitingFor_ && !sleeping_ && !leaving()) host_.quit(0);
}

void ScriptRunner::perform(const std::string& line) {
    const ScriptAction a = parseScriptLine(line);
    auto complain = [&](const std::string& why) {
        host_.complain("sanguo-tty: line " + std::to_string(lineNumber_) + ": " + why);
    };
    using A = ScriptAction;
    switch (a.kind) {
        case A::none: break;
        case A::invalid: complain(a.error); break;
        case A::press: frontEnd_.pressKey(a.key); break;
        case A::menu:
            if (!frontEnd_.chooseMenu(a.text)) complain("no menu item contains \"" + a.text + "\"");
            break;
        case A::type:
            if (!frontEnd_.typeAnswer(a.text)) complain("no input box is open for: " + line);
            break;
        case A::ok:
        case A::cancel:
        case A::yes:
        case A::no: {
            const Button b = a.kind == A::ok       ? Button::ok
                                     : a.kind == A::cancel ? Button::cancel
                                     : a.kind == A::yes    ? Button::yes
                                                           : Button::no;
            if (!frontEnd_.answer(b)) complain("no open box has the button of: " + line);
            break;
        }
        case A::wait:
            waitingFor_ = a.text;
            waitLine_ = lineNumber_;
            // If the text is already there, no timer starts and the loop goes straight on to the
            // next line.
            if (found()) {
                stopWaiting();
            } else {
                // The timer carries its wait's number. If wait 0 succeeds, waitNumber_ becomes 1,
                // and the timer of wait 0 does nothing even when another wait is open by then.
                host_.later(kScriptWaitLimitMs, [this, number = waitNumber_] {
                    if (!waitingFor_ || number != waitNumber_) return;
                    host_.complain("sanguo-tty: line " + std::to_string(waitLine_) + ": waited " +
                                   std::to_string(kScriptWaitLimitMs / 1000) + " s for \"" + *waitingFor_ +
                                   "\"; it was not printed");
                    host_.quit(kScriptWaitFailed);
                });
            }
            break;
        case A::sleep:
            sleeping_ = true;
            host_.later(a.milliseconds, [this] {
                sleeping_ = false;
                run();
            });
            break;
        case A::help: frontEnd_.printHelp(); break;
        case A::quit:
            // Emptying the queue stops the loop in run() even if the host supplies no leaving
            // function.
            lines_.clear();
            ended_ = true;
            host_.quit(0);
            break;
    }
}

}  // namespace sanguo::tty
