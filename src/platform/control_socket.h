#pragma once
// The host's commands for a server without a terminal: a Unix stream socket
// that only the server's own user can reach (the socket file is 0600 and each
// connection's peer must run under the server's user id). A connection sends
// one command line and gets its answer, then the server closes it.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QSocketNotifier;
class QTimer;

namespace sanguo {

class ServerLog;

// True when the process at the other end of the connected Unix socket fd runs
// under the user id `own`.
bool peerIsUser(int fd, uid_t own);

class ControlSocket final {
public:
    // The answer to one command line.
    using Handler = std::function<std::string(const std::string& line)>;

    ControlSocket(std::filesystem::path path, Handler handler, ServerLog& log);
    ~ControlSocket();  // closes every connection and removes the socket file
    ControlSocket(const ControlSocket&) = delete;
    ControlSocket& operator=(const ControlSocket&) = delete;

    // Makes the socket and listens; empty on success, else why it could not.
    // A socket file left by a server that is gone is replaced; one a running
    // server listens on is not.
    std::string listen();
    const std::filesystem::path& path() const { return path_; }

private:
    struct Connection {
        std::unique_ptr<QSocketNotifier> notifier;
        std::unique_ptr<QTimer> deadline;
        std::string pending;
    };

    void accept();
    void read(int fd);
    void finish(int fd, const std::string& answer);

    std::filesystem::path path_;
    Handler handler_;
    ServerLog& log_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::map<int, Connection> connections_;
};

// What a client of the control socket gets: the server's answer, or why there is none.
struct ControlReply {
    bool answered = false;
    std::string text;  // the answer, or the reason
};

// Sends one command line to the server listening on `path` and waits for its answer.
ControlReply sendControlCommand(const std::filesystem::path& path, const std::string& line);

}  // namespace sanguo
