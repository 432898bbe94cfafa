// The player's TCP link against a real listening socket in this process: the
// greeting with the frame offer brings frames, and frames split and joined by
// TCP arrive whole; a bare greeting brings the unframed wire, with writes kept
// apart; a frame above the limit ends the connection, a failed connect is
// reported once (refused, an address that cannot be read, no answer within
// the time limit), and a send after the server's close fails.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/tcp_link.h"
#include "protocol/framing.h"
#include "protocol/wire.h"

namespace sanguo {
namespace {

struct Recorder final : LinkEvents {
    int connected = 0;
    int failed = 0;
    int closed = 0;
    std::vector<std::string> messages;
    void onConnected() override { ++connected; }
    void onConnectFailed() override { ++failed; }
    void onMessage(std::string_view m) override { messages.emplace_back(m); }
    void onClosed() override { ++closed; }
};

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "test_tty";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Runs Qt's loop until the condition holds or five seconds pass.
template <class Condition>
bool runUntil(Condition done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Lets Qt's loop run for a while.
void pump(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Connects the link to a server listening on loopback: the server's side of
// the connection once both ends know it, or null.
QTcpSocket* connectTo(QTcpServer& server, TcpLink& link, Recorder& events) {
    if (!server.listen(QHostAddress::LocalHost, 0)) return nullptr;
    link.setEvents(&events);
    link.connect("127.0.0.1:" + std::to_string(server.serverPort()), kGamePort);
    if (!runUntil([&] { return events.connected == 1 && server.hasPendingConnections(); })) return nullptr;
    return server.nextPendingConnection();
}

// Our server's greeting: the bare "01" and the frame offer, joined in one read or not.
bool greetWithOffer(QTcpSocket* peer, Recorder& events, bool joined) {
    peer->write("01");
    peer->flush();
    if (!joined) pump(50);
    peer->write(kFrameOffer.data(), static_cast<qint64>(kFrameOffer.size()));
    peer->flush();
    return runUntil([&] { return events.messages.size() == 1; }) && events.messages[0] == "01";
}

TEST(TcpLink, FramesSplitOrJoinedArriveWholeAndAnOversizedFrameEndsTheConnection) {
    app();
    QTcpServer server;
    TcpLink link;
    Recorder events;
    QTcpSocket* peer = connectTo(server, link, events);
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(greetWithOffer(peer, events, true));
    EXPECT_EQ(link.wire(), Wire::Framed);
    events.messages.clear();

    // One message in three pieces, then two in one piece.
    const std::string first = frameMessage("1704     1");
    peer->write(first.substr(0, 2).c_str(), 2);
    peer->flush();
    pump(50);
    peer->write(first.substr(2, 5).c_str(), 5);
    peer->flush();
    peer->write(first.substr(7).c_str(), static_cast<qint64>(first.size() - 7));
    const std::string two = frameMessage("01") + frameMessage(std::string("11\xc4\xe3\xba\xc3", 6));
    peer->write(two.data(), static_cast<qint64>(two.size()));
    peer->flush();
    ASSERT_TRUE(runUntil([&] { return events.messages.size() == 3; }));
    EXPECT_EQ(events.messages[0], "1704     1");
    EXPECT_EQ(events.messages[1], "01");
    EXPECT_EQ(events.messages[2], std::string("11\xc4\xe3\xba\xc3", 6));

    // What the player sends arrives framed.
    ASSERT_TRUE(link.send("14list"));
    ASSERT_TRUE(runUntil([&] { return peer->bytesAvailable() >= 10; }));
    EXPECT_EQ(peer->readAll().toStdString(), frameMessage("14list"));

    // A length above 65536 breaks the rule: the link closes and says so once.
    const char oversized[4] = {0, 1, 0, 1};
    peer->write(oversized, 4);
    peer->flush();
    ASSERT_TRUE(runUntil([&] { return events.closed == 1; }));
    EXPECT_FALSE(link.send("14list"));
    EXPECT_EQ(events.messages.size(), 3u);
}

// A host built to the unframed wire greets with the bare "01": the greeting is handed on once
// the wait for the offer is over, every message is one read, and what the player sends goes
// bare, one write each, kept apart; an offer that comes late is only an unknown message.
TEST(TcpLink, WithoutTheOfferTheLinkSpeaksTheUnframedWire) {
    app();
    QTcpServer server;
    TcpLink link;
    Recorder events;
    QTcpSocket* peer = connectTo(server, link, events);
    ASSERT_NE(peer, nullptr);
    QElapsedTimer timer;
    timer.start();
    peer->write("01");
    peer->flush();
    ASSERT_TRUE(runUntil([&] { return events.messages.size() == 1; }));
    EXPECT_GE(timer.elapsed(), kFrameOfferWaitMs);
    EXPECT_EQ(events.messages[0], "01");
    EXPECT_EQ(link.wire(), Wire::Unframed);

    const std::string login = "0101  \xc8\xfd\xb9\xfaZorv    (V1.32disk";
    ASSERT_TRUE(link.send(login));
    ASSERT_TRUE(link.send("14list"));
    std::vector<std::pair<std::string, qint64>> reads;
    ASSERT_TRUE(runUntil([&] {
        if (peer->bytesAvailable() > 0) reads.emplace_back(peer->readAll().toStdString(), timer.elapsed());
        return reads.size() >= 2;
    }));
    EXPECT_EQ(reads[0].first, login);
    EXPECT_EQ(reads[1].first, "14list");

    for (const std::string m : {std::string(kFrameOffer), std::string("1704     1"), std::string("13")}) {
        peer->write(m.data(), static_cast<qint64>(m.size()));
        peer->flush();
        ASSERT_TRUE(runUntil([&] { return events.messages.back() == m; })) << m;
    }
    EXPECT_EQ(events.messages.size(), 4u);
    EXPECT_EQ(events.closed, 0);
}

TEST(TcpLink, AFailedConnectAndAnAddressThatCannotBeReadAreReportedOnceAfterTheCall) {
    app();
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = probe.serverPort();
    probe.close();

    for (const std::string& address : {"127.0.0.1:" + std::to_string(closedPort), std::string("host:notaport")}) {
        TcpLink link;
        Recorder events;
        link.setEvents(&events);
        link.connect(address, kGamePort);
        EXPECT_EQ(events.failed, 0) << address;  // never from inside the call
        EXPECT_TRUE(runUntil([&] { return events.failed > 0; })) << address;
        pump(300);
        EXPECT_EQ(events.failed, 1) << address;
        EXPECT_EQ(events.connected, 0) << address;
        EXPECT_EQ(events.closed, 0) << address;
        EXPECT_FALSE(link.send("01")) << address;
    }
}

// A listening socket whose queue of connections nobody accepts is full: a
// further connect gets no answer at all.
TEST(TcpLink, AConnectWithoutAnAnswerFailsAtTheTimeLimit) {
    app();
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::vector<int> queued;
    for (int i = 0; i < 4; ++i) {
        queued.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        ::connect(queued.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    TcpLink link;
    Recorder events;
    link.setEvents(&events);
    link.setConnectTimeLimit(400);
    QElapsedTimer timer;
    timer.start();
    link.connect("127.0.0.1:" + std::to_string(ntohs(address.sin_port)), kGamePort);
    EXPECT_TRUE(runUntil([&] { return events.failed > 0; }));
    EXPECT_GE(timer.elapsed(), 400);  // not refused: given up at the limit
    EXPECT_LT(timer.elapsed(), 2000);
    pump(200);
    EXPECT_EQ(events.failed, 1);
    EXPECT_EQ(events.connected, 0);
    EXPECT_EQ(events.closed, 0);
    for (int fd : queued) ::close(fd);
    ::close(listener);
}

// The server closed (or reset) the connection and the link has not heard it on
// Qt's loop yet: the send fails at once, and the close is told afterwards.
TEST(TcpLink, ASendAfterTheServersCloseFailsAndTheCloseIsToldAfterIt) {
    app();
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "closed");
        QTcpServer server;
        TcpLink link;
        Recorder events;
        QTcpSocket* peer = connectTo(server, link, events);
        ASSERT_NE(peer, nullptr);
        ASSERT_TRUE(greetWithOffer(peer, events, reset));
        ASSERT_TRUE(link.send("24     7"));
        ASSERT_TRUE(runUntil([&] { return peer->bytesAvailable() >= 12; }));
        peer->readAll();  // nothing left unread, so a plain close is a plain close
        if (reset) {
            const linger abrupt{1, 0};
            ::setsockopt(static_cast<int>(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
        }
        peer->abort();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // Qt's loop does not run meanwhile

        EXPECT_FALSE(link.send("24     7"));
        EXPECT_EQ(events.closed, 0);
        EXPECT_TRUE(runUntil([&] { return events.closed == 1; }));
        EXPECT_FALSE(link.send("24     7"));
        delete peer;
    }
}

}  // namespace
}  // namespace sanguo
