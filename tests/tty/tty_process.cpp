/*
 * Runs sanguo-tty as a child behind three pipes, feeds it script lines and collects what it
 * prints. Nothing reads in the background: text reaches output_ and errors_ only through pump,
 * which the waits and accessors call. seen_ marks the end of the last text found, so waits must
 * follow the order of printing. exitStatus_ stays negative until the child has been reaped.
 */
#include "tty_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace e2e {

using Clock = std::chrono::steady_clock;

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sanguo-tty-e2e-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a folder: " << std::strerror(errno);
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

TtyPlayer::TtyPlayer(const std::filesystem::path& configDir, std::optional<std::string> identity,
                     std::vector<std::string> options) {
    int in[2], out[2], err[2];
    // Close-on-exec drops the original descriptors in the child, while the copies made by dup2
    // survive. A write end of its own input left open there would keep it from ever seeing the end
    // of that input.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return;
    }
    std::vector<std::string> args = {SANGUO_TTY_PATH, "--config-dir", configDir.string()};
    if (identity) args.insert(args.end(), {"--identity", std::move(*identity)});
    for (std::string& o : options) args.push_back(std::move(o));
    // These pointers lead into the strings of args, which must not change from here on.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // No desktop: an address the game opens is printed, never handed to a browser.
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::execv(argv[0], argv.data());
        // Reached only if execv fails; _Exit skips the exit handlers and stream buffers inherited
        // from the test.
        std::_Exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    ::fcntl(out_, F_SETFL, O_NONBLOCK);
    ::fcntl(err_, F_SETFL, O_NONBLOCK);
}

TtyPlayer::~TtyPlayer() {
    // Ends the script first, then asks with SIGTERM, and kills only after the time limit. A reaped
    // child is not signalled, as its pid may belong to another process.
    closeInput();
    if (pid_ > 0 && exitStatus_ < 0) {
        ::kill(pid_, SIGTERM);
        if (waitForExit(kWait) < 0) {
            ::kill(pid_, SIGKILL);
            waitForExit(kWait);
        }
    }
    for (int fd : {out_, err_}) {
        if (fd >= 0) ::close(fd);
    }
}

void TtyPlayer::send(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view l : lines) text += std::string(l) + "\n";
    if (in_ < 0 || ::write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        ADD_FAILURE() << "cannot write to sanguo-tty: " << text;
    }
}

void TtyPlayer::closeInput() {
    if (in_ >= 0) ::close(in_);
    // Makes a second call harmless and lets a later send fail the test instead of writing to a
    // reused descriptor.
    in_ = -1;
}

void TtyPlayer::pump(Millis timeout) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    ::poll(fds, 2, static_cast<int>(timeout.count()));
    // Both pipes are emptied whichever one woke the poll, so the child does not stall on a full
    // error pipe.
    drainFd(out_, output_);
    drainFd(err_, errors_);
}

bool TtyPlayer::waitFor(std::string_view text, Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const std::size_t at = output_.find(text, seen_);
        if (at != std::string::npos) {
            seen_ = at + text.size();
            return true;
        }
        // Text may arrive between the search above and the end of the time or the child, so one
        // last read and search decide.
        if (remainingMs(deadline) == 0 || reaped()) {
            pump(Millis(0));
            const std::size_t late = output_.find(text, seen_);
            if (late == std::string::npos) return false;
            seen_ = late + text.size();
            return true;
        }
        pump(Millis(std::min(remainingMs(deadline), 50)));
    }
}

const std::string& TtyPlayer::output() {
    pump(Millis(0));
    return output_;
}

std::string TtyPlayer::outputSinceWait() {
    pump(Millis(0));
    return output_.substr(seen_);
}

const std::string& TtyPlayer::errors() {
    pump(Millis(0));
    return errors_;
}

bool TtyPlayer::reaped() {
    // Without a child there is nothing to wait for, so waits end at once.
    if (pid_ <= 0) return true;
    if (exitStatus_ >= 0) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    // The status can be collected only once and is kept here. Exit code 3 stays 3; an end by
    // SIGTERM, 15, becomes 143.
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

int TtyPlayer::waitForExit(Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!reaped()) {
        if (remainingMs(deadline) == 0) return -1;
        // Reading while waiting keeps a child that still prints from blocking on a full pipe and
        // never ending.
        pump(Millis(std::min(remainingMs(deadline), 20)));
    }
    pump(Millis(0));
    return exitStatus_;
}

}  // namespace e2e
