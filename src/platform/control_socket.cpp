#include "platform/control_socket.h"

#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ports/connections.h"

namespace sanguo {
namespace {

constexpr std::size_t kLongestLine = 4096;
constexpr int kLineWithinMs = 5000;

bool addressOf(const std::filesystem::path& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.empty() || text.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, text.data(), text.size());
    return true;
}

int connectTo(const sockaddr_un& address) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

bool peerIsUser(int fd, uid_t own) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) return false;
    return peer.uid == own;
}

ControlSocket::ControlSocket(std::filesystem::path path, Handler handler, ServerLog& log)
    : path_(std::move(path)), handler_(std::move(handler)), log_(log) {}

ControlSocket::~ControlSocket() {
    for (auto& [fd, connection] : connections_) {
        connection.notifier.reset();
        ::close(fd);
    }
    notifier_.reset();
    if (fd_ >= 0) {
        ::close(fd_);
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
}

std::string ControlSocket::listen() {
    sockaddr_un address;
    if (!addressOf(path_, address)) return "the control socket's path \"" + path_.string() + "\" is too long";
    std::error_code ec;
    if (std::filesystem::is_socket(std::filesystem::symlink_status(path_, ec))) {
        if (const int other = connectTo(address); other >= 0) {
            ::close(other);
            return "another server listens on the control socket " + path_.string();
        }
        std::filesystem::remove(path_, ec);  // left by a server that is gone
    }
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) return std::string("cannot make the control socket: ") + std::strerror(errno);
    // Made 0600 from the start: no moment where another user could connect.
    const mode_t mask = ::umask(0177);
    const int bound = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int bindError = errno;
    ::umask(mask);
    if (bound != 0 || ::chmod(path_.c_str(), 0600) != 0 || ::listen(fd_, 8) != 0) {
        const std::string why = std::strerror(bound != 0 ? bindError : errno);
        ::close(fd_);
        if (bound == 0) std::filesystem::remove(path_, ec);
        fd_ = -1;
        return "cannot listen on the control socket " + path_.string() + ": " + why;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { accept(); });
    return {};
}

void ControlSocket::accept() {
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    if (!peerIsUser(fd, ::geteuid())) {
        ucred peer{};
        socklen_t size = sizeof peer;
        ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size);
        log_.line("control socket: refused a connection from user id " + std::to_string(peer.uid));
        writeAll(fd, "refused: only the server's own user may send it commands\n");
        ::close(fd);
        return;
    }
    Connection& connection = connections_[fd];
    connection.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(connection.notifier.get(), &QSocketNotifier::activated, connection.notifier.get(),
                     [this, fd] { read(fd); });
    // A connection that sends no whole line in time is closed unanswered.
    connection.deadline = std::make_unique<QTimer>();
    connection.deadline->setSingleShot(true);
    QObject::connect(connection.deadline.get(), &QTimer::timeout, connection.deadline.get(),
                     [this, fd] { finish(fd, "no command line within 5 seconds\n"); });
    connection.deadline->start(kLineWithinMs);
}

void ControlSocket::read(int fd) {
    auto it = connections_.find(fd);
    if (it == connections_.end()) return;
    Connection& connection = it->second;
    char buffer[1024];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n < 0) return finish(fd, {});
    if (n > 0) connection.pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t end = connection.pending.find('\n');
    if (end == std::string::npos && n > 0 && connection.pending.size() <= kLongestLine) return;
    if (end == std::string::npos) {
        if (connection.pending.size() > kLongestLine) return finish(fd, "the command line is too long\n");
        end = connection.pending.size();  // the line's end is the connection's
    }
    std::string line = connection.pending.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    finish(fd, handler_(line));
}

void ControlSocket::finish(int fd, const std::string& answer) {
    auto it = connections_.find(fd);
    if (it == connections_.end()) return;
    it->second.notifier->setEnabled(false);
    // The answer goes out whole; a client that does not read it holds the server up 2 seconds at most.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    timeval limit{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    writeAll(fd, answer);
    ::close(fd);
    // Called from the connection's own notifier or timer: delete them once back on the event loop.
    it->second.notifier.release()->deleteLater();
    it->second.deadline.release()->deleteLater();
    connections_.erase(it);
}

ControlReply sendControlCommand(const std::filesystem::path& path, const std::string& line) {
    sockaddr_un address;
    if (!addressOf(path, address)) return {false, "the control socket's path \"" + path.string() + "\" is too long"};
    const int fd = connectTo(address);
    if (fd < 0) return {false, "cannot reach the server's control socket " + path.string() + ": " + std::strerror(errno)};
    // A server that does not answer within 10 seconds is given up.
    const timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    writeAll(fd, line + "\n");
    ::shutdown(fd, SHUT_WR);
    std::string answer;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            ::close(fd);
            return {false, "the server at " + path.string() + " did not answer within 10 seconds"};
        }
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return {true, answer};
}

}  // namespace sanguo
