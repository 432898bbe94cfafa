/*
 * Serves browsers over one TCP port, first as visitors asking for page files and then, after a
 * WebSocket handshake, as players. A raw descriptor enters at accept and becomes a Visitor;
 * readRequest answers it from the web folder or hands it to the WebSocket server, and welcome then
 * replaces the Visitor with a Player keyed by peer name. Socket signals find their Visitor or
 * Player by serial number, so a late signal for an entry already gone does nothing. A player
 * leaves in two steps: shut marks it closing, and a queued finish removes and reports it. The maps
 * have no locks, so calls must come from the object's own thread.
 */
#include "platform/web_listener.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/descriptor_server.h"
#include "protocol/framing.h"

namespace sanguo {

namespace {
// A player we closed whose browser does not take its last bytes is cut off after this long.
constexpr int kFlushGraceMs = 10000;
// How often the players' unsent output is looked at besides when the game sends.
constexpr int kSweepMs = 1000;
// Descriptors kept free for the backup, the log and the TCP players, as the TCP side keeps them.
constexpr int kSpareDescriptors = TcpListener::kSpareDescriptors;

// Changes only the ASCII letters A to Z, so the result does not depend on the locale and other
// bytes stay as they are.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Strips spaces and tabs only. The result is a view into the caller's text and must not outlive
// it.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// One request's head: its line and its headers (names in lower case).
struct RequestHead {
    std::string method;
    std::string target;
    std::string version;
    // A header sent more than once is kept as one value, its parts joined with ", ".
    std::unordered_map<std::string, std::string> headers;

    // Looks for the token anywhere in the value, ignoring the value's case; the token itself must
    // be given in lower case. "Connection: Keep-Alive, Upgrade" has "upgrade".
    bool has(const std::string& name, std::string_view token) const {
        auto it = headers.find(name);
        return it != headers.end() && lower(it->second).find(token) != std::string::npos;
    }
};

// Expects the head up to and including the line end of its last line, without the blank line after
// it. Returns nothing when the request line or a header is malformed, which readRequest answers
// with 400.
std::optional<RequestHead> parseHead(std::string_view head) {
    RequestHead request;
    std::size_t lineEnd = head.find("\r\n");
    const std::string_view line = head.substr(0, lineEnd);
    const std::size_t a = line.find(' ');
    const std::size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
    // The request line must hold exactly two spaces: in "GET /a HTTP/1.1" they are at 3 and 6,
    // which gives the target "/a". When the first is missing, b is npos as well, so one test
    // covers both.
    if (b == std::string_view::npos || line.find(' ', b + 1) != std::string_view::npos) return std::nullopt;
    request.method = std::string(line.substr(0, a));
    request.target = std::string(line.substr(a + 1, b - a - 1));
    request.version = std::string(line.substr(b + 1));
    if (request.version != "HTTP/1.1" && request.version != "HTTP/1.0") return std::nullopt;
    if (request.target.empty() || request.target.front() != '/') return std::nullopt;
    // lineEnd stands at the line end before the next header; the loop stops when nothing follows
    // it.
    while (lineEnd != std::string_view::npos && lineEnd + 2 < head.size()) {
        const std::size_t from = lineEnd + 2;
        lineEnd = head.find("\r\n", from);
        const std::string_view header = head.substr(from, lineEnd == std::string_view::npos ? lineEnd : lineEnd - from);
        if (header.empty()) break;
        const std::size_t colon = header.find(':');
        if (colon == std::string_view::npos || colon == 0) return std::nullopt;
        // The first use of a name creates an empty value, so a repeat is told by the value not
        // being empty. Two "Content-Length: 0" headers become "0, 0", which readRequest does not
        // take for "0" and refuses.
        std::string& value = request.headers[lower(header.substr(0, colon))];
        value += (value.empty() ? "" : ", ") + std::string(trim(header.substr(colon + 1)));
    }
    return request;
}

// Does the system have few file descriptors left, judging by the one it just handed out?
bool fewDescriptorsLeft(qintptr descriptor) {
    rlimit files{};
    // The system hands out the lowest free number, so a high descriptor means that nearly all
    // below it are in use. With a limit of 1024 and, say, 24 kept free, 1000 is the first number
    // refused. Without a known limit nothing is refused.
    const qintptr lastUsable = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                                   ? static_cast<qintptr>(files.rlim_cur) - kSpareDescriptors
                                   : std::numeric_limits<qintptr>::max();
    return descriptor >= lastUsable;
}

}  // namespace

// Builds the file's path part by part from the decoded request, then checks where it really lies
// on disk. Any refusal gives an empty path, which answer turns into 404.
std::filesystem::path webFileFor(const std::filesystem::path& webRoot, std::string_view requestPath) {
    namespace fs = std::filesystem;
    std::string_view path = requestPath.substr(0, requestPath.find_first_of("?#"));
    // Decoding comes before the checks, so "%2e%2e" and "%2f" are judged as the dots and slash
    // they stand for. The view below points into these bytes, so they must stay alive as long as
    // it does.
    const QByteArray decoded = QByteArray::fromPercentEncoding(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
    const std::string_view text(decoded.constData(), static_cast<std::size_t>(decoded.size()));
    if (text.empty() || text.front() != '/' || text.find('\0') != std::string_view::npos ||
        text.find('\\') != std::string_view::npos) {
        return {};
    }
    fs::path file = webRoot;
    std::size_t from = 1;
    // Reaching from == size is allowed and gives an empty last part: "/a/" yields "a" and then "",
    // while "/" yields only "".
    while (from <= text.size()) {
        const std::size_t to = std::min(text.find('/', from), text.size());
        const std::string_view part = text.substr(from, to - from);
        // No way up, and no hidden files: a part that starts with a dot is refused.
        if (!part.empty() && part.front() == '.') return {};
        // Empty parts from doubled slashes are skipped. A part holds no slash, so appending it
        // cannot replace the root as an absolute path would.
        if (!part.empty()) file /= std::string(part);
        from = to + 1;
    }
    if (text.back() == '/') file /= "index.html";
    std::error_code ec;
    const fs::path root = fs::canonical(webRoot, ec);
    if (ec) return {};
    // Resolves symbolic links and fails when the file does not exist. A folder named without its
    // closing slash is no regular file and is refused too.
    const fs::path real = fs::canonical(file, ec);
    if (ec || !fs::is_regular_file(real, ec)) return {};
    // A symbolic link may point anywhere: what it names must still lie in the folder.
    auto [r, f] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    // The comparison goes by whole path parts, not letters: with the root /srv/web, the file
    // /srv/web2/x differs at "web2" and is refused, though its text begins the same.
    if (r != root.end()) return {};
    return real;
}

// The extension is compared in lower case, so "A.PNG" is image/png. The views returned point to
// constant text and stay valid.
std::string_view webContentType(const std::filesystem::path& file) {
    static const std::unordered_map<std::string, std::string_view> kTypes = {
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".txt", "text/plain; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".ogg", "audio/ogg"},
        {".mp3", "audio/mpeg"},
        {".wav", "audio/wav"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
    };
    auto it = kTypes.find(lower(file.extension().string()));
    return it == kTypes.end() ? std::string_view("application/octet-stream") : it->second;
}

// Needs the QCoreApplication to exist already. The second folder is returned without checking that
// it is there.
std::filesystem::path defaultWebFolder() {
    const std::filesystem::path programDir = QCoreApplication::applicationDirPath().toStdString();
    const std::filesystem::path installed = programDir / ".." / "share" / "sanguo" / "web";
    std::error_code ec;
    if (std::filesystem::is_directory(installed, ec)) return installed.lexically_normal();
    return programDir / "web";
}

// A connection that has not (yet) become a player: it asks for the page's files,
// or is on its way to a WebSocket.
struct WebListener::Visitor {
    // Key in visitors_, from the same counter as the players' serials, so no number is used twice.
    quint64 serial = 0;
    std::string name;
    // The name without its port, the key for counting in visitorsFrom_.
    std::string address;
    // Becomes null by itself when the socket is deleted elsewhere, hence the checks before use.
    QPointer<QTcpSocket> socket;
    // A child of the listener, not of this struct, so forget has to delete it.
    QTimer* timer = nullptr;
    int answered = 0;        // requests answered on this connection
    bool ending = false;     // its last answer is on its way; it reads nothing more
    bool upgrading = false;  // handed over for the WebSocket handshake
};

struct WebListener::Player {
    std::string name;
    // Tells this player from a later one whose peer has the same address and port.
    quint64 serial = 0;
    QWebSocket* socket = nullptr;
    double budget = 0;  // bytes it may still send now
    std::chrono::steady_clock::time_point filled = std::chrono::steady_clock::now();
    // Set by shut and not cleared again; from then on messages, sends and further cuts are ignored
    // until finish removes the player.
    bool closing = false;
};

WebListener::WebListener(std::filesystem::path webRoot, QObject* parent)
    : QObject(parent), webRoot_(std::move(webRoot)) {
    auto* server = new DescriptorServer(this);
    server->accepted = [this](qintptr fd) { accept(fd); };
    server_ = server;
    connect(server_, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        pauseAccepting(server_->errorString().toStdString());
    });
    // This server does not listen on a port of its own; it gets its sockets from upgrade through
    // handleConnection.
    sockets_ = new QWebSocketServer(QStringLiteral("sanguo"), QWebSocketServer::NonSecureMode, this);
    connect(sockets_, &QWebSocketServer::newConnection, this, &WebListener::welcome);
    sweep_ = new QTimer(this);
    connect(sweep_, &QTimer::timeout, this, &WebListener::sweepUnread);
    sweep_->start(kSweepMs);
}

WebListener::~WebListener() {
    // The sockets go with this object; nothing they say on their way reaches it.
    events_ = nullptr;
    // The maps are destroyed before QObject deletes the children, and a socket deleted while open
    // may still signal. Without this its handler would search a map that is already gone.
    for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

bool WebListener::listen(quint16 port) {
    server_->setListenBacklogSize(TcpListener::kListenBacklog);
    if (server_->listen(QHostAddress::Any, port)) return true;
    // A system without IPv6 cannot open the address for both, so IPv4 alone is tried. Other
    // errors, such as a port in use, are left for errorText().
    if (server_->serverError() == QAbstractSocket::UnsupportedSocketOperationError) {
        return server_->listen(QHostAddress::AnyIPv4, port);
    }
    return false;
}

QString WebListener::errorText() const { return server_->errorString(); }

quint16 WebListener::port() const { return server_->serverPort(); }

// Connections arriving in the pause wait in the system's backlog. The log gets one line for a
// whole run of failures, because acceptFailing_ stays set until accept takes a connection again.
void WebListener::pauseAccepting(const std::string& why) {
    server_->pauseAccepting();
    if (!acceptFailing_ && log_ != nullptr) {
        log_->line("cannot accept web connections: " + why + "; pausing, then trying again every " +
                   std::to_string(TcpListener::kAcceptPauseMs) + " ms");
    }
    acceptFailing_ = true;
    QTimer::singleShot(TcpListener::kAcceptPauseMs, this, [this] { server_->resumeAccepting(); });
}

// Owns the descriptor from the start: it must be closed here on each path where no socket has
// taken it over.
void WebListener::accept(qintptr fd) {
    if (fewDescriptorsLeft(fd)) {
        ::close(static_cast<int>(fd));
        pauseAccepting("only " + std::to_string(kSpareDescriptors) + " file descriptors left");
        return;
    }
    if (acceptFailing_ && log_ != nullptr) log_->line("accepting web connections again");
    acceptFailing_ = false;
    auto* socket = new QTcpSocket(this);
    // The socket owns the descriptor only once this succeeds; after a failure it is closed by
    // hand.
    if (!socket->setSocketDescriptor(fd)) {
        ::close(static_cast<int>(fd));
        delete socket;
        return;
    }
    const std::string name = connectionName(socket->peerAddress(), socket->peerPort());
    // Cutting at the last colon removes just the port, even from an IPv6 address that has colons
    // of its own.
    const std::string address = name.substr(0, name.rfind(':'));
    // Page connections are few; a crowd of them from one address is turned away, not queued.
    if (visitorsFrom_[address] >= kMaxVisitorsPerAddress || visitors_.size() >= static_cast<std::size_t>(kMaxVisitors)) {
        // Merely looking up the address above made an entry of zero; it is removed so that the map
        // holds only addresses with open visitors.
        if (visitorsFrom_[address] == 0) visitorsFrom_.erase(address);
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Small game messages leave at once instead of waiting to be gathered into larger packets.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // What a page connection sends beyond its next request waits in the system, not in our memory.
    socket->setReadBufferSize(static_cast<qint64>(2 * kMaxRequestBytes));
    auto owned = std::make_unique<Visitor>();
    Visitor& visitor = *owned;
    visitor.serial = ++nextSerial_;
    visitor.name = name;
    visitor.address = address;
    visitor.socket = socket;
    visitor.timer = new QTimer(this);
    visitor.timer->setSingleShot(true);
    ++visitorsFrom_[address];
    visitors_.emplace(visitor.serial, std::move(owned));

    // The handlers keep the serial rather than a pointer, because the visitor may be gone when a
    // signal arrives.
    const quint64 serial = visitor.serial;
    auto withVisitor = [this, serial](auto act) {
        return [this, serial, act] {
            if (auto it = visitors_.find(serial); it != visitors_.end()) act(*it->second);
        };
    };
    connect(visitor.timer, &QTimer::timeout, this, withVisitor([this](Visitor& v) {
        // A connection idle after its answers simply ends; one that never finished what it began is cut.
        const bool midRequest = v.socket && v.socket->bytesAvailable() > 0;
        if (log_ != nullptr && (v.answered == 0 || midRequest || v.upgrading)) {
            log_->line("connection cut: " + v.name +
                       (v.upgrading ? " did not finish its WebSocket handshake" : " sent no whole request") +
                       " within " + std::to_string(handshakeMs_) + " ms");
        }
        // forget destroys the visitor, so the socket is copied first. Forgetting before the abort
        // also means that the disconnected signal it causes finds nobody left to handle.
        const QPointer<QTcpSocket> socket = v.socket;
        forget(v);
        if (socket) {
            socket->abort();
            socket->deleteLater();
        }
    }));
    connect(socket, &QTcpSocket::readyRead, this, withVisitor([this](Visitor& v) { readRequest(v); }));
    // Data on its way out keeps a page connection alive; once all is out, the next request is read.
    connect(socket, &QTcpSocket::bytesWritten, this, withVisitor([this](Visitor& v) {
        v.timer->start(handshakeMs_);
        if (v.socket && v.socket->bytesToWrite() == 0) readRequest(v);
    }));
    connect(socket, &QTcpSocket::disconnected, this, withVisitor([this](Visitor& v) {
        if (v.socket) v.socket->deleteLater();
        forget(v);
    }));
    // Covers a socket deleted without a disconnected signal first, so that its place in the counts
    // is still given back.
    connect(socket, &QObject::destroyed, this, withVisitor([this](Visitor& v) { forget(v); }));
    visitor.timer->start(handshakeMs_);
    // Bytes may have come before readyRead was connected, and no signal would tell of them.
    if (socket->bytesAvailable() > 0) readRequest(visitor);
}

// The visitor is destroyed when this returns, so the caller must not touch it afterwards. A second
// call from another signal finds no entry, so the address is counted down once.
void WebListener::forget(Visitor& visitor) {
    auto it = visitors_.find(visitor.serial);
    if (it == visitors_.end()) return;
    std::unique_ptr<Visitor> gone = std::move(it->second);
    visitors_.erase(it);
    gone->timer->stop();
    // Deleted later, since this may be running inside the timer's own timeout.
    gone->timer->deleteLater();
    if (--visitorsFrom_[gone->address] <= 0) visitorsFrom_.erase(gone->address);
}

void WebListener::readRequest(Visitor& visitor) {
    QTcpSocket* socket = visitor.socket;
    // One request at a time: the next is read when the answer to the last has left.
    while (socket != nullptr && !visitor.upgrading && !visitor.ending && socket->state() == QAbstractSocket::ConnectedState &&
           socket->bytesToWrite() == 0 && socket->bytesAvailable() > 0) {
        // Peeking leaves the bytes in the socket: an incomplete head can be looked at again when
        // more arrives, and a WebSocket handshake can still read its whole request.
        const QByteArray peeked = socket->peek(static_cast<qint64>(kMaxRequestBytes));
        const qsizetype end = peeked.indexOf("\r\n\r\n");
        if (end < 0) {
            if (peeked.size() >= static_cast<qsizetype>(kMaxRequestBytes)) {
                if (log_ != nullptr) {
                    log_->line("connection cut: " + visitor.name + " sends a request head longer than " +
                               std::to_string(kMaxRequestBytes) + " bytes");
                }
                respond(visitor, 431, "Request Header Fields Too Large", false);
            }
            return;  // the rest of the head is on its way
        }
        // The view keeps the last line's end but not the blank line. For "GET / HTTP/1.1" without
        // headers, end is 14, the head passed on is 16 bytes and 18 are skipped.
        const std::optional<RequestHead> request = parseHead(std::string_view(peeked.constData(), static_cast<std::size_t>(end + 2)));
        if (!request) {
            socket->skip(end + 4);
            respond(visitor, 400, "Bad Request", false);
            return;
        }
        if (request->has("upgrade", "websocket")) {
            // The target must match exactly; "/ws?x=1" gets a 404.
            if (request->method == "GET" && request->target == kWebSocketPath) {
                upgrade(visitor);  // the head stays in the socket for the handshake
                return;
            }
            socket->skip(end + 4);
            respond(visitor, 404, "Not Found", false);
            return;
        }
        socket->skip(end + 4);
        // The page's requests carry no body; one that announces a body is not ours.
        if (request->headers.count("content-length") != 0 && request->headers.at("content-length") != "0") {
            respond(visitor, 400, "Bad Request", false);
            return;
        }
        if (request->headers.count("transfer-encoding") != 0) {
            respond(visitor, 400, "Bad Request", false);
            return;
        }
        // HTTP/1.1 keeps the connection open unless told otherwise, HTTP/1.0 closes it unless
        // asked to keep it.
        const bool keepAlive = request->version == "HTTP/1.1" ? !request->has("connection", "close")
                                                             : request->has("connection", "keep-alive");
        answer(visitor, request->method, request->target, keepAlive);
        if (!keepAlive) return;
        // The next request gets a full time limit of its own. After a 405 the loop stops here even
        // with keepAlive set, because the visitor is then ending.
        visitor.timer->start(handshakeMs_);
    }
}

void WebListener::answer(Visitor& visitor, const std::string& method, const std::string& path, bool keepAlive) {
    ++visitor.answered;
    if (method != "GET" && method != "HEAD") {
        respond(visitor, 405, "Method Not Allowed", false);
        return;
    }
    const std::filesystem::path file = webFileFor(webRoot_, path);
    QFile in(QString::fromStdString(file.string()));
    // A file that is missing, unreadable or too large gives the same 404; one of exactly
    // kMaxFileBytes is still served.
    if (file.empty() || !in.open(QIODevice::ReadOnly) || in.size() > kMaxFileBytes) {
        respond(visitor, 404, "Not Found", keepAlive);
        return;
    }
    // The length sent is taken from the bytes actually read, so head and body agree even if the
    // file changed after it was opened.
    const QByteArray body = in.readAll();
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(webContentType(file)) +
                       "\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\nCache-Control: no-cache\r\nX-Content-Type-Options: nosniff\r\nConnection: " +
                       (keepAlive ? "keep-alive" : "close") + "\r\n\r\n";
    visitor.socket->write(head.data(), static_cast<qint64>(head.size()));
    // HEAD gets the same head, with the file's length, but no body.
    if (method == "GET") visitor.socket->write(body);
    if (!keepAlive) end(visitor);
}

// Sends a short text answer whose body repeats the status: "404 Not Found" with its line end has a
// Content-Length of 14.
void WebListener::respond(Visitor& visitor, int status, std::string_view reason, bool keepAlive) {
    const std::string body = std::to_string(status) + " " + std::string(reason) + "\n";
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
                       "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
                       (status == 405 ? "\r\nAllow: GET, HEAD" : "") + "\r\nConnection: " +
                       (keepAlive ? "keep-alive" : "close") + "\r\n\r\n" + body;
    visitor.socket->write(head.data(), static_cast<qint64>(head.size()));
    if (!keepAlive) end(visitor);
}

// Closes a page connection once its last answer has left (from the event loop, so
// that the visitor outlives the request being handled).
void WebListener::end(Visitor& visitor) {
    // Stops readRequest from taking another request while the answer drains; disconnectFromHost
    // waits for the written bytes to leave.
    visitor.ending = true;
    QMetaObject::invokeMethod(visitor.socket, &QTcpSocket::disconnectFromHost, Qt::QueuedConnection);
}

void WebListener::upgrade(Visitor& visitor) {
    visitor.upgrading = true;
    // From here the WebSocket server reads the socket; the time limit still runs until it is open.
    QTcpSocket* socket = visitor.socket;
    // Only these two are cut off, so that nothing here takes bytes meant for the handshake. The
    // timer, disconnected and destroyed handlers stay and clean up a handshake that fails.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    disconnect(socket, &QTcpSocket::bytesWritten, this, nullptr);
    socket->setReadBufferSize(0);  // a player's messages are read whole; their rate is what is limited
    sockets_->handleConnection(socket);
}

// Takes the players whose WebSocket has just opened.
void WebListener::welcome() {
    while (QWebSocket* socket = sockets_->nextPendingConnection()) {
        // The peer's address and port are the same before and after the handshake, so this name
        // finds the visitor the player came from.
        const std::string name = connectionName(socket->peerAddress(), socket->peerPort());
        for (auto& [serial, visitor] : visitors_) {
            if (visitor->name == name) {
                // Also stops the handshake timer, which would otherwise abort the player's socket.
                // The break must follow, since the entry the loop stands on has been erased.
                forget(*visitor);
                break;
            }
        }
        socket->setParent(this);
        // Connected before the refusal below, so that a refused socket is deleted too.
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        // A name stands for one player at a time, as send and close find him by it alone.
        if (name.size() <= 1 || players_.count(name) != 0) {
            socket->abort();
            continue;
        }
        socket->setMaxAllowedIncomingFrameSize(kMaxFrameBytes);
        socket->setMaxAllowedIncomingMessageSize(kMaxFrameBytes);
        auto owned = std::make_unique<Player>();
        Player& player = *owned;
        player.name = name;
        player.serial = ++nextSerial_;
        player.socket = socket;
        // Starts with a full burst, so that what a player sends on joining is not held against the
        // rate.
        player.budget = inputBurst();
        players_.emplace(name, std::move(owned));

        // Checks the serial besides the name, so a signal from an old socket cannot act on a new
        // player with the same name.
        auto withPlayer = [this, name, serial = player.serial](auto act) {
            return [this, name, serial, act](auto&&... args) {
                auto it = players_.find(name);
                if (it != players_.end() && it->second->serial == serial) act(*it->second, args...);
            };
        };
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                withPlayer([this](Player& p, const QByteArray& message) { readMessage(p, message); }));
        connect(socket, &QWebSocket::textMessageReceived, this, withPlayer([this](Player& p, const QString&) {
                    cut(p, "sends text messages, not the game's binary ones");
                }));
        // Closing without us asking: the browser left, or the WebSocket broke its own rules.
        connect(socket, &QWebSocket::aboutToClose, this, withPlayer([this](Player& p) {
                    // Our own close in shut raises this signal too, and is already being dealt
                    // with.
                    if (p.closing) return;
                    const auto code = p.socket->closeCode();
                    if (code == QWebSocketProtocol::CloseCodeTooMuchData) {
                        cut(p, "sends a message longer than " + std::to_string(kMaxFrameBytes) + " bytes");
                    } else if (code == QWebSocketProtocol::CloseCodeProtocolError ||
                               code == QWebSocketProtocol::CloseCodeDatatypeNotSupported ||
                               code == QWebSocketProtocol::CloseCodeWrongDatatype) {
                        cut(p, "breaks the WebSocket rules (" + p.socket->closeReason().toStdString() + ")");
                    } else {
                        shut(p, true);
                    }
                }));
        connect(socket, &QWebSocket::disconnected, this, withPlayer([this](Player& p) {
                    // The connection is already gone, so there is nothing left to flush.
                    if (!p.closing) shut(p, false);
                }));
        // Comes last, when the player is in the map and his signals are connected, so the receiver
        // can already send to him or close him.
        if (events_ != nullptr) events_->onClientConnected(name);
    }
}

// Limits input with a budget that refills over time and is spent by each message. At 65536 bytes a
// second, half a second adds 32768, up to a burst of at least 262144. A message that takes the
// budget below zero cuts the player and is not passed on.
void WebListener::readMessage(Player& player, const QByteArray& message) {
    if (player.closing) return;  // a closed connection says nothing more
    const auto now = std::chrono::steady_clock::now();
    // The cap keeps a long silence from saving up more than one burst.
    player.budget = std::min(inputBurst(), player.budget + inputRate_ * std::chrono::duration<double>(now - player.filled).count());
    player.filled = now;
    // The fixed cost makes a flood of tiny or empty messages use up the budget as well.
    player.budget -= static_cast<double>(message.size()) + kMessageCost;
    if (player.budget < 0) {
        cut(player, "sends more than " + std::to_string(static_cast<long long>(inputRate_ / 1024)) + " KiB a second");
        return;
    }
    if (events_ != nullptr) {
        // The view points into the message and is good only during this call.
        events_->onMessage(player.name, std::string_view(message.constData(), static_cast<std::size_t>(message.size())));
    }
}

void WebListener::cut(Player& player, const std::string& why) {
    // Keeps it to one log line per player when several rules are broken in a row.
    if (player.closing) return;
    if (log_ != nullptr) log_->line("connection cut: " + player.name + " " + why);
    shut(player, false);
}

void WebListener::send(const std::string& connection, const std::string& message) {
    auto it = players_.find(connection);
    if (it == players_.end() || it->second->closing) return;  // the game ignores sends that fail
    Player& player = *it->second;
    player.socket->sendBinaryMessage(QByteArray(message.data(), static_cast<qsizetype>(message.size())));
    // Checked after each send, so the memory held for a player who does not read stays bounded.
    if (player.socket->bytesToWrite() > kMaxUnsentBytes) cutUnread(player);
}

void WebListener::cutUnread(Player& player) {
    cut(player, "does not read what it is sent (more than " + std::to_string(kMaxUnsentBytes / 1024) + " KiB unsent)");
}

void WebListener::sweepUnread() {
    // Gathered first and cut afterwards, so that signals raised by an abort do not run in the
    // middle of the walk over the map. The pointers stay good because only finish removes players,
    // and it runs later.
    std::vector<Player*> unread;
    for (auto& [name, player] : players_) {
        if (!player->closing && player->socket->bytesToWrite() > kMaxUnsentBytes) unread.push_back(player.get());
    }
    for (Player* player : unread) cutUnread(*player);
}

void WebListener::close(const std::string& connection) {
    auto it = players_.find(connection);
    // An unknown name or a player already closing is ignored, so a second close does nothing.
    if (it != players_.end() && !it->second->closing) shut(*it->second, true);
}

// Ends a player's connection: after its last messages and the WebSocket's goodbye
// (flushFirst), or at once. The server hears of it from the event loop like any
// other closed connection.
void WebListener::shut(Player& player, bool flushFirst) {
    // Must be set before the socket is closed or aborted: both can signal at once, and the
    // handlers would otherwise call shut again.
    player.closing = true;
    QWebSocket* socket = player.socket;
    if (flushFirst && socket->state() == QAbstractSocket::ConnectedState) {
        socket->close(QWebSocketProtocol::CloseCodeNormal);
        // Tied to the socket, so the timer is dropped if the browser finishes in time and the
        // socket is deleted.
        QTimer::singleShot(kFlushGraceMs, socket, [socket] { socket->abort(); });
    } else {
        socket->abort();
    }
    // Queued because callers up the stack still hold a reference to the player. Name and serial
    // are copied, as the player may be gone by the time it runs.
    QMetaObject::invokeMethod(this, [this, name = player.name, serial = player.serial] { finish(name, serial); },
                              Qt::QueuedConnection);
}

void WebListener::finish(const std::string& name, quint64 serial) {
    auto it = players_.find(name);
    // The serial also keeps a late call from removing a newer player under the same name.
    if (it == players_.end() || it->second->serial != serial) return;  // already reported
    players_.erase(it);  // its socket goes when it is closed
    // Told after the removal, so the receiver sees the lower connectionCount() and a send to this
    // name does nothing. The name belongs to the queued call, not to the erased player, and is
    // still valid.
    if (events_ != nullptr) events_->onClientDisconnected(name);
}

}  // namespace sanguo
