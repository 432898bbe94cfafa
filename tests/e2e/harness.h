#pragma once
// The real sanguo-server in a child process and test clients that talk to it
// over loopback TCP with the game's framing. Every wait has a time limit, so
// a test fails instead of hanging.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

inline constexpr Millis kWait = 5000ms;

// Milliseconds left until the deadline, 0 when it has passed.
int remainingMs(std::chrono::steady_clock::time_point deadline);
// Reads what a non-blocking descriptor holds; false at its end.
bool drainFd(int fd, std::string& into);

// UTF-8 text as the GBK bytes the wire carries (the test fails on text GBK cannot hold).
std::string gbk(std::string_view utf8);
// GBK bytes back as UTF-8 for readable failure messages.
std::string utf8(std::string_view gbkBytes);

// A running sanguo-server.
class ServerProcess {
public:
    // Starts the server on a free loopback port with these extra options and
    // waits for its "listening" line. Gives up (with a test failure) after a few tries.
    // A `fileLimit` above 0 limits the server's file descriptors (soft and hard).
    explicit ServerProcess(std::vector<std::string> options = {}, int fileLimit = 0);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return port_; }
    // The server's data folder.
    const std::string& dataDir() const { return dataDir_; }
    bool running() const;
    // Seconds of processor time the server has used so far.
    double cpuSeconds() const;

    // Writes one command line to its standard input.
    void command(const std::string& line);
    // Ends its standard input, as a service manager does.
    void closeInput();

    // Waits for a line of standard error that contains text, among the lines
    // after the last one a previous wait matched.
    bool waitForLog(std::string_view text, Millis timeout = kWait);
    // Everything written to standard error / output so far.
    const std::string& log();
    const std::string& output();
    // Waits for standard output to contain text.
    bool waitForOutput(std::string_view text, Millis timeout = kWait);

    // Sends a signal and waits for the exit; the exit status, or -1 on a time-out.
    int stop(int signal, Millis timeout = kWait);
    // Waits for the process to end on its own; the exit status or -1.
    int waitForExit(Millis timeout = kWait);

private:
    bool spawn(int port);
    void pump(Millis timeout);

    std::vector<std::string> options_;
    int fileLimit_ = 0;
    std::string dataDir_;  // made for this server, removed after it
    pid_t pid_ = -1;
    int port_ = 0;
    int stdinFd_ = -1;
    int stderrFd_ = -1;
    int stdoutFd_ = -1;
    std::string log_;
    std::string output_;
    std::size_t logSeen_ = 0;
    int exitStatus_ = -1;
};

// Runs a program to its end and returns its exit status and standard error.
struct RunResult {
    int status = -1;
    std::string errors;
    std::string output;
};
// Where a run starts: its current folder, variables set in its environment
// ("NAME=value"; "NAME=" removes NAME), and what its standard input reads.
struct Surroundings {
    std::string folder;
    std::vector<std::string> environment;
    std::string input;
};
RunResult runServer(const std::vector<std::string>& options, Millis timeout = kWait,
                    const Surroundings& surroundings = {});

// A free TCP port on loopback at this moment.
int freePort();

// One player's connection.
class Client {
public:
    explicit Client(int port);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return fd_ >= 0; }
    // How the server names this connection: "127.0.0.1:<our port>".
    const std::string& name() const { return name_; }
    // Sends one message (GBK bytes) in a frame.
    void send(std::string_view message);
    // Sends raw bytes, framing included.
    void sendRaw(std::string_view bytes);
    // The next message, or nothing when none came in time or the server closed.
    std::optional<std::string> receive(Millis timeout = kWait);
    // True when the server closes the connection within the time (messages
    // still arriving before the close are collected in drained()).
    bool waitClosed(Millis timeout = kWait);
    const std::vector<std::string>& drained() const { return drained_; }
    // True when nothing reaches this client before the answer to its own player-list request:
    // whatever the server sent it earlier would come first. With `after`, that client makes the
    // same round trip first, so that everything it sent before has been handled.
    bool quiet(Client* after = nullptr);
    void close();

private:
    bool fill(Millis timeout);

    int fd_ = -1;
    std::string name_;
    std::string buffer_;
    bool eof_ = false;
    std::vector<std::string> drained_;
};

}  // namespace e2e
