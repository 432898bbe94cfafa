/*
 * Runs the real server program as a child process and plays its clients over TCP, so that tests
 * can check its answers, log, output and exit status. A one-shot run feeds the input and collects
 * everything up to the end, while the long-lived server object gathers both pipes into its strings
 * whenever a call pumps them. The child can be reaped only once, so whichever call notices the end
 * stores the exit status for the others. A client works on one of two wires: unframed, where one
 * read is one message, or framed, where a length precedes each message. On the framed wire the
 * greeting must be received first, since it comes without a frame.
 */
#include "harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "protocol/framing.h"
#include "protocol/gbk.h"

namespace e2e {

using Clock = std::chrono::steady_clock;

namespace {

// mkdtemp creates the folder and writes the chosen name over the six X's, which is why it gets the
// string's own buffer and the changed string is returned.
std::string makeDataDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sanguo-e2e-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a data folder: " << std::strerror(errno);
        return ".";
    }
    return pattern;
}

}  // namespace

// Never negative, because poll takes a negative timeout as waiting without end. Fractions are cut
// off: 0.4 ms left counts as 0, the same as a deadline long past.
int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads what a non-blocking descriptor holds; false at its end.
bool drainFd(int fd, std::string& into) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) {
            // A read of zero bytes means that no process holds the writing end any more.
            return false;
        }
        // EAGAIN means the pipe is empty for now but still open, so the caller may come back.
        // Other errors count as the end.
        return errno == EAGAIN || errno == EINTR;
    }
}


// Text that GBK cannot express fails the test, but comes back unchanged so that the test can run
// on.
std::string gbk(std::string_view utf8Text) {
    auto bytes = sanguo::toGbk(utf8Text);
    if (!bytes) {
        ADD_FAILURE() << "not GBK: " << utf8Text;
        return std::string(utf8Text);
    }
    return *bytes;
}

// Bytes that do not decode come back as they are without failing the test, so a message of any
// content can still be shown.
std::string utf8(std::string_view gbkBytes) {
    auto text = sanguo::fromGbk(gbkBytes);
    return text ? *text : std::string(gbkBytes);
}

// Port 0 lets the kernel choose, and getsockname tells which port it was. The socket is closed
// again before returning, so another process may take the port before the server binds it;
// ServerProcess therefore tries several times. Returns 0 when no port could be had.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

// ---------------------------------------------------------------- server

namespace {

// The test's ends of the three pipes: it writes to in and reads from out and err. A pid of -1
// means that nothing was started.
struct Child {
    pid_t pid = -1;
    int in = -1, out = -1, err = -1;
};

// Starts the server with its standard streams on pipes. A fileLimit of 0 leaves the inherited
// limit alone, and an empty folder in the surroundings keeps the current one.
Child spawnServer(const std::vector<std::string>& options, int fileLimit = 0, const Surroundings& surroundings = {}) {
    int in[2], out[2], err[2];
    // Close-on-exec matters here: dup2 clears it on the three copies only, so the server inherits
    // no other pipe end. If it held the writing end of its own input, closing ours would never
    // show it an end of input.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    std::vector<std::string> args = {SANGUO_SERVER_PATH};
    args.insert(args.end(), options.begin(), options.end());
    // These pointers lead into the strings of args, which must not change or move until execve has
    // used them.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The environment, made before the fork: the child only calls what is safe there.
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    for (const std::string& variable : surroundings.environment) {
        // The name keeps its '=', so "HOME=" does not match a variable called "HOMEPAGE=". A given
        // variable replaces the inherited one; one with nothing after the '=', such as
        // "STATE_DIRECTORY=", only removes it.
        const std::string name = variable.substr(0, variable.find('=') + 1);
        std::erase_if(environment, [&name](const std::string& e) { return e.rfind(name, 0) == 0; });
        if (variable.size() > name.size()) environment.push_back(variable);
    }
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        // Set between fork and execve, so the limit binds the server and not the test program.
        if (fileLimit > 0) {
            const rlimit files{static_cast<rlim_t>(fileLimit), static_cast<rlim_t>(fileLimit)};
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
        // Status 126 tells that the folder could not be entered, 127 below that the program could
        // not be run. _Exit leaves without running the exit handlers or flushing the buffers
        // copied from the test process.
        if (!surroundings.folder.empty() && ::chdir(surroundings.folder.c_str()) != 0) std::_Exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        std::_Exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    ::fcntl(err[0], F_SETFL, O_NONBLOCK);
    return Child{pid, in[1], out[0], err[0]};
}

// Waits for the child's end; its exit status (128 + signal when killed), or -1.
int reap(pid_t pid, Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        // WNOHANG returns at once while the child is still running, which lets the loop keep its
        // own deadline.
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            // A server killed by SIGKILL, signal 9, gives 137.
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
            return -1;
        }
        if (r < 0 || Clock::now() >= deadline) {
            return -1;
        }
        ::usleep(10000);
    }
}

}  // namespace

// Runs the server once to its end. Its input is closed right after the given text, so the server
// reads that text and then the end of input. The one deadline covers reading and the wait for the
// exit.
RunResult runServer(const std::vector<std::string>& options, Millis timeout, const Surroundings& surroundings) {
    Child child = spawnServer(options, 0, surroundings);
    RunResult result;
    // Nothing was started, so the result keeps its default values.
    if (child.pid <= 0) return result;
    if (!surroundings.input.empty() &&
        ::write(child.in, surroundings.input.data(), surroundings.input.size()) < 0) {
        ADD_FAILURE() << "cannot write to the server's input: " << std::strerror(errno);
    }
    ::close(child.in);
    const auto deadline = Clock::now() + timeout;
    bool errOpen = true, outOpen = true;
    while ((errOpen || outOpen) && remainingMs(deadline) > 0) {
        // Both pipes are read in turn, since a server blocked on a full one would never finish.
        pollfd fds[2] = {{child.err, POLLIN, 0}, {child.out, POLLIN, 0}};
        ::poll(fds, 2, remainingMs(deadline));
        if (errOpen) errOpen = drainFd(child.err, result.errors);
        if (outOpen) outOpen = drainFd(child.out, result.output);
    }
    // The pipes may close just before the process is gone, so 100 ms are added even when the
    // deadline has been used up.
    result.status = reap(child.pid, Millis(remainingMs(deadline) + 100));
    if (result.status < 0) {
        ::kill(child.pid, SIGKILL);
        // Only clears away the killed process: its status is not stored, so a run that took too
        // long keeps a negative status.
        reap(child.pid, kWait);
    }
    ::close(child.err);
    ::close(child.out);
    return result;
}

// Without a --data-dir among the options the server gets a temporary folder of its own. The option
// is recognised only as a separate word. Up to five ports are tried, each freshly chosen.
ServerProcess::ServerProcess(std::vector<std::string> options, int fileLimit)
    : options_(std::move(options)), fileLimit_(fileLimit) {
    bool hasDataDir = false;
    for (const auto& o : options_) hasDataDir = hasDataDir || o == "--data-dir";
    if (!hasDataDir) {
        dataDir_ = makeDataDir();
        options_.push_back("--data-dir");
        options_.push_back(dataDir_);
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (spawn(freePort())) {
            return;
        }
    }
    ADD_FAILURE() << "sanguo-server did not start; its last words:\n" << log_;
}

// A start counts as successful only when the log names the port as listening, so a test may
// connect as soon as the constructor is done.
bool ServerProcess::spawn(int port) {
    std::vector<std::string> args = {"--port", std::to_string(port)};
    args.insert(args.end(), options_.begin(), options_.end());
    Child child = spawnServer(args, fileLimit_);
    if (child.pid <= 0) return false;
    pid_ = child.pid;
    stdinFd_ = child.in;
    stdoutFd_ = child.out;
    stderrFd_ = child.err;
    port_ = port;
    // Cleared before the wait, so that lines of an earlier try cannot be taken for this server's.
    log_.clear();
    logSeen_ = 0;
    if (waitForLog("listening on port " + std::to_string(port))) {
        return true;
    }
    // Port taken meanwhile, or a start-up failure: clean up before a new try.
    stop(SIGKILL);
    return false;
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0 && exitStatus_ < 0) {
        // SIGTERM first gives the server the chance to end by itself; SIGKILL follows only if it
        // is still there after the timeout of stop.
        stop(SIGTERM);
        if (exitStatus_ < 0) {
            stop(SIGKILL);
        }
    }
    for (int fd : {stdinFd_, stdoutFd_, stderrFd_}) {
        if (fd >= 0) ::close(fd);
    }
    // dataDir_ is empty when the caller chose the folder, and that folder stays. The error code
    // keeps remove_all from throwing out of the destructor.
    if (!dataDir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dataDir_, ignored);
    }
}

bool ServerProcess::running() const {
    // Signal 0 delivers nothing; kill then only tells whether the process exists.
    return pid_ > 0 && exitStatus_ < 0 && ::kill(pid_, 0) == 0;
}

// User and system time used so far, read from /proc; -1 when it cannot be read.
double ServerProcess::cpuSeconds() const {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid_) + "/stat").c_str(), "r");
    if (f == nullptr) return -1;
    char text[1024] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    // utime and stime are fields 14 and 15, counted after the name in parentheses
    const char* p = std::strrchr(text, ')');
    if (p == nullptr || n == 0) return -1;
    unsigned long long utime = 0, stime = 0;
    // p + 2 steps over the parenthesis and the blank to field 3. Eleven fields, 3 to 13, are
    // skipped, and the next two are the wanted ones.
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return -1;
    // Both times are in clock ticks: at 100 ticks a second, 250 ticks make 2.5 seconds.
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The newline ends the command for the server. A write that takes only part of the line counts as
// a failure too.
void ServerProcess::command(const std::string& line) {
    const std::string text = line + "\n";
    if (stdinFd_ < 0 || ::write(stdinFd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        ADD_FAILURE() << "cannot write the command " << line;
    }
}

void ServerProcess::closeInput() {
    if (stdinFd_ >= 0) {
        ::close(stdinFd_);
        // Marks the input as closed, so the destructor does not close a number that may belong to
        // another descriptor by then.
        stdinFd_ = -1;
    }
}

// Waits until either pipe has something, at most for the timeout, then empties both. With a
// timeout of 0 it only collects what is already there.
void ServerProcess::pump(Millis timeout) {
    pollfd fds[2] = {{stderrFd_, POLLIN, 0}, {stdoutFd_, POLLIN, 0}};
    ::poll(fds, 2, static_cast<int>(timeout.count()));
    if (stderrFd_ >= 0) drainFd(stderrFd_, log_);
    if (stdoutFd_ >= 0) drainFd(stdoutFd_, output_);
}

// Searches only behind the line found last, so waits must follow the order of the log, and waiting
// twice for the same text needs two lines. With "a\nb\n" in the log, waiting for "b" moves
// logSeen_ to 4, and a later wait for "a" finds nothing.
bool ServerProcess::waitForLog(std::string_view text, Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const std::size_t at = log_.find(text, logSeen_);
        if (at != std::string::npos) {
            const std::size_t end = log_.find('\n', at);
            // If the line is not complete yet, the search goes on from the end of what has
            // arrived.
            logSeen_ = end == std::string::npos ? log_.size() : end + 1;
            return true;
        }
        if (remainingMs(deadline) == 0) {
            return false;
        }
        pump(Millis(std::min(remainingMs(deadline), 50)));
        if (pid_ > 0 && exitStatus_ < 0) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                // The server has ended. Its status is kept for stop and waitForExit, and the last
                // lines still in the pipes are read before the final search, which leaves logSeen_
                // where it is.
                exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                pump(Millis(0));
                return log_.find(text, logSeen_) != std::string::npos;
            }
        }
    }
}

// Unlike waitForLog this searches from the beginning each time, so text printed before the call
// counts as well.
bool ServerProcess::waitForOutput(std::string_view text, Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    while (output_.find(text) == std::string::npos) {
        if (remainingMs(deadline) == 0) return false;
        pump(Millis(std::min(remainingMs(deadline), 50)));
    }
    return true;
}

// The whole log, whatever waitForLog has passed already. The reference sees text added by later
// calls.
const std::string& ServerProcess::log() {
    pump(Millis(0));
    return log_;
}

const std::string& ServerProcess::output() {
    pump(Millis(0));
    return output_;
}

// Returns the exit status, or -1 if there is no process or it outlived the timeout. A server
// already reaped gets no signal, because its pid may have been given to another process.
int ServerProcess::stop(int signal, Millis timeout) {
    if (pid_ <= 0) return -1;
    if (exitStatus_ < 0) {
        ::kill(pid_, signal);
        exitStatus_ = waitForExit(timeout);
    }
    return exitStatus_;
}

int ServerProcess::waitForExit(Millis timeout) {
    if (pid_ <= 0) return -1;
    if (exitStatus_ >= 0) return exitStatus_;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            pump(Millis(0));
            return exitStatus_;
        }
        if (remainingMs(deadline) == 0) return -1;
        // Reading goes on during the wait, so the server cannot get stuck writing its last lines.
        pump(Millis(std::min(remainingMs(deadline), 20)));
    }
}

// ---------------------------------------------------------------- client

std::string wireName(const ::testing::TestParamInfo<Wire>& info) {
    return info.param == Wire::Unframed ? "Unframed" : "Framed";
}

Client::Client(int port, Wire wire) : wire_(wire) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ADD_FAILURE() << "cannot connect to port " << port << ": " << std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // Sends small messages at once instead of holding them back to join the next.
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
    // Our local port is the peer port the server sees, so this name finds the client's lines in
    // the server's log.
    name_ = "127.0.0.1:" + std::to_string(ntohs(local.sin_port));
}

Client::~Client() { close(); }

void Client::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// The server takes what one read brings as one message; two sends are kept
// twice the server's own gap apart, so that a busy server still reads them apart.
void Client::keepApart() {
    std::this_thread::sleep_until(nextSendAt_);
    // Counted from the end of this wait, before the bytes are sent. A gap of 30 ms, for example,
    // would keep sends 60 ms apart.
    nextSendAt_ = Clock::now() + 2 * Millis(sanguo::kUnframedGapMs);
}

// Sends the bytes without adding a frame, so a test can pass several frames at once. The loop is
// needed because send may take only a part.
void Client::sendRaw(std::string_view bytes) {
    ASSERT_GE(fd_, 0) << "not connected";
    if (wire_ == Wire::Unframed) keepApart();
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a connection closed by the server into an error here; otherwise
        // SIGPIPE would end the test program.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            ADD_FAILURE() << "send failed: " << std::strerror(errno);
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
}

void Client::send(std::string_view message) {
    sendRaw(wire_ == Wire::Framed ? sanguo::frameMessage(message) : std::string(message));
}

// For tests that expect the server to cut the connection: a failed send is no test failure but
// ends the count. Only whole messages count, so a cut in the middle of the third gives 2. They
// were handed to the kernel, not necessarily read by the server.
int Client::sendUntilCut(std::string_view message, int times) {
    const std::string bytes = wire_ == Wire::Framed ? sanguo::frameMessage(message) : std::string(message);
    int sent = 0;
    for (; sent < times; ++sent) {
        if (wire_ == Wire::Unframed) keepApart();
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return sent;
            done += static_cast<std::size_t>(n);
        }
    }
    return sent;
}

// Reads more bytes; false at the end of the stream or the end of the time.
bool Client::fill(Millis timeout) {
    if (fd_ < 0 || eof_) return false;
    pollfd p{fd_, POLLIN, 0};
    // Running out of time leaves eof_ unset, so a later call can still read.
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
    char chunk[65536];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) {
        // A reset connection counts as closed just like an orderly end.
        eof_ = true;
        return false;
    }
    if (wire_ == Wire::Unframed) {
        reads_.emplace_back(chunk, static_cast<std::size_t>(n));
    } else {
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
}

// A peer built to the game's rules takes the frame offer as a message of a code it does not know
// and ignores it; when one read joins it to the greeting, the code of that read is "01".
std::optional<std::string> Client::receiveUnframed(Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    const std::string offered = "01" + std::string(sanguo::kFrameOffer);
    for (;;) {
        while (!reads_.empty()) {
            std::string message = std::move(reads_.front());
            reads_.erase(reads_.begin());
            // An offer that came as a read of its own is never shown to the test.
            if (message == sanguo::kFrameOffer) continue;
            const bool joined = message == offered;
            if (joined) message = "01";
            // The offer follows a bare greeting at once: a client that reads when told has read
            // it before it answers, so it takes it now (and waits no longer than our player would).
            if (!joined && message == "01" && !greeted_ && reads_.empty()) {
                // The result does not matter: an offer that arrives is put into reads_ and skipped
                // by the next receive, and without one the greeting is returned all the same.
                fill(std::min(Millis(sanguo::kFrameOfferWaitMs), Millis(remainingMs(deadline))));
            }
            greeted_ = true;
            return message;
        }
        if (!fill(Millis(remainingMs(deadline)))) return std::nullopt;
    }
}

// Our own player's side of the agreement: the bare greeting, then the offer (joined to it or not).
std::optional<std::string> Client::receiveGreeting(Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    const std::string offered = "01" + std::string(sanguo::kFrameOffer);
    // Waits only while the bytes so far are the beginning of the expected greeting; a wrong byte
    // ends the wait at once and is reported below.
    while (buffer_.size() < offered.size() && buffer_ == offered.substr(0, buffer_.size())) {
        if (!fill(Millis(remainingMs(deadline)))) return std::nullopt;
    }
    greeted_ = true;
    if (buffer_.compare(0, offered.size(), offered) != 0) {
        ADD_FAILURE() << "no greeting with the frame offer: " << utf8(buffer_.substr(0, 100));
        return std::nullopt;
    }
    // Bytes behind the offer stay, as they may already belong to the first frame.
    buffer_.erase(0, offered.size());
    return "01";
}

std::optional<std::string> Client::receive(Millis timeout) {
    if (wire_ == Wire::Unframed) return receiveUnframed(timeout);
    if (!greeted_) return receiveGreeting(timeout);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (buffer_.size() >= 4) {
            const auto* b = reinterpret_cast<const unsigned char*>(buffer_.data());
            // The length is four bytes, highest first, and does not count itself: 0, 0, 0, 6
            // stands before "14list", ten bytes in all. Each byte is widened before its shift so
            // that the high one does not overflow an int.
            const std::size_t length = (std::size_t{b[0]} << 24) | (std::size_t{b[1]} << 16) |
                                       (std::size_t{b[2]} << 8) | std::size_t{b[3]};
            // An incomplete frame stays in buffer_, also when the time runs out, and a later call
            // completes it.
            if (buffer_.size() >= 4 + length) {
                std::string message = buffer_.substr(4, length);
                buffer_.erase(0, 4 + length);
                return message;
            }
        }
        if (!fill(Millis(remainingMs(deadline)))) {
            return std::nullopt;
        }
    }
}

// Messages that arrive before the end are kept in drained_. False means that the connection was
// still open when receiving stopped.
bool Client::waitClosed(Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    while (auto message = receive(Millis(remainingMs(deadline)))) {
        drained_.push_back(*message);
    }
    return eof_;
}

// Proves silence without waiting for it: the list is requested, and its answer "13" must be the
// next message, since anything sent to this client earlier would come first. The round trip of
// after goes first, so that the server has handled that client's messages, and whatever they cause
// here, before this one asks.
bool Client::quiet(Client* after) {
    auto roundTrip = [](Client& c) {
        c.send("14list");
        auto message = c.receive();
        if (!message || message->rfind("13", 0) != 0) {
            ADD_FAILURE() << "unexpected message: " << (message ? utf8(message->substr(0, 200)) : "(none)");
            return false;
        }
        return true;
    };
    return (!after || roundTrip(*after)) && roundTrip(*this);
}

}  // namespace e2e
