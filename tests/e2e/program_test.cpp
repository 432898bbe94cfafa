// The sanguo-server program itself: its options, its signals, its standard
// input and what it does with connections that break the framing.

#include <signal.h>

#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "protocol/framing.h"

namespace e2e {
namespace {

using namespace std::string_literals;

TEST(ServerProgram, RefusesAPlayerLimitOutsideTwoToAHundred) {
    // 1 and 101 lie just outside the range; "10x" starts with a valid number, so it is refused
    // only if the whole text is checked.
    for (const char* limit : {"1", "101", "0", "-5", "ten", "10x"}) {
        const RunResult run = runServer({"--port", std::to_string(freePort()), "--max-players", limit});
        EXPECT_EQ(run.status, 2) << "--max-players " << limit;
        EXPECT_NE(run.errors.find("player limit must be a number from 2 to 100"), std::string::npos)
            << run.errors;
    }
}

TEST(ServerProgram, RefusesBadOptionsAndPrintsItsUsage) {
    // Both ends of the port range are tried: 0, and 65536, one above the highest TCP port.
    EXPECT_EQ(runServer({"--port", "0"}).status, 2);
    EXPECT_EQ(runServer({"--port", "65536"}).status, 2);
    EXPECT_EQ(runServer({"--data-dir", "/nonexistent/sanguo"}).status, 2);
    EXPECT_EQ(runServer({"--frobnicate"}).status, 2);
    EXPECT_EQ(runServer({"--port"}).status, 2);
    EXPECT_EQ(runServer({"--web-port", "0"}).status, 2);
    EXPECT_EQ(runServer({"--web-root", "/nonexistent/sanguo"}).status, 2);
    EXPECT_EQ(runServer({"--web-handshake-timeout", "0"}).status, 2);
    // Asking for help is a success: status 0, with the text on standard output, while refusals are
    // explained on standard error.
    const RunResult help = runServer({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"--port N", "--max-players N", "--address TEXT", "--data-dir DIR", "--web-port N",
                             "--web-root DIR", "notice K", "news", "quit"}) {
        EXPECT_NE(help.output.find(word), std::string::npos) << word;
    }
}

TEST(ServerProgram, SaysSoAndFailsWhenThePortIsTaken) {
    ServerProcess first;
    ASSERT_TRUE(first.running());
    // The first server must stay alive during this run, since it is what holds the port. Its data
    // folder is known to exist, so the run is not refused for a missing folder.
    const RunResult second = runServer({"--port", std::to_string(first.port()), "--data-dir", first.dataDir()});
    EXPECT_NE(second.status, 0);
    EXPECT_NE(second.errors.find("cannot listen on port " + std::to_string(first.port())), std::string::npos)
        << second.errors;
}

TEST(ServerProgram, KeepsServingAfterItsInputEndsAndStopsCleanlyOnSignals) {
    // A signal ends the process, so each one gets a server of its own.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ServerProcess server;
        // The input ends before the client connects, so the greeting shows that end of input is
        // not taken as a quit.
        server.closeInput();
        Client client(server.port());
        EXPECT_EQ(client.receive(), "01");
        EXPECT_TRUE(server.running());
        EXPECT_EQ(server.stop(signal), 0);
        const char* name = signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGHUP";
        EXPECT_TRUE(server.waitForLog(std::string("stopping on ") + name)) << name;
        EXPECT_TRUE(client.waitClosed());
    }
}

TEST(ServerProgram, QuitsOnTheQuitCommand) {
    ServerProcess server;
    server.command("quit");
    // No signal is sent here: the command alone has to end the process, with status 0.
    EXPECT_EQ(server.waitForExit(), 0);
}

TEST(ServerProgram, AnswersUnknownCommandsWithTheListOfCommands) {
    ServerProcess server;
    server.command("launch the fleet");
    EXPECT_TRUE(server.waitForLog("commands: notice K (1 to 5), news, ledger, quit"));
    // 6 is the first number above the range. This wait searches only after the line matched above,
    // so the two answers must come in this order.
    server.command("notice 6");
    EXPECT_TRUE(server.waitForLog("the notice number must be 1 to 5"));
    EXPECT_TRUE(server.running());
}

// A frame above the limit, a stream cut in the middle of a frame and bytes
// that are no frame at all: each ends only its own connection, and the
// server goes on serving everybody else.
TEST(ServerProgram, AConnectionBreakingTheFramingIsClosedAndTheServerGoesOn) {
    ServerProcess server;
    Client bystander(server.port());
    ASSERT_EQ(bystander.receive(), "01");

    Client oversized(server.port());
    ASSERT_EQ(oversized.receive(), "01");
    // The s suffix keeps the leading zero byte, where a plain literal would end at once. The
    // length is 0x00010001, 65536 + 1, and only 100 bytes follow, so the server has to close on
    // the announced length without waiting for the rest.
    oversized.sendRaw("\x00\x01\x00\x01"s + std::string(100, 'x'));  // 65537 announced
    EXPECT_TRUE(oversized.waitClosed());

    Client garbage(server.port());
    ASSERT_EQ(garbage.receive(), "01");
    // Read as a length, the first four bytes announce 4294967295, far above the limit, so the text
    // behind them is never reached as a message.
    garbage.sendRaw("\xff\xff\xff\xffGET / HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(garbage.waitClosed());

    Client halfway(server.port());
    ASSERT_EQ(halfway.receive(), "01");
    // Four length bytes and the six of "14list" make ten; the first seven end after "14l", so the
    // close leaves a frame begun but not complete.
    halfway.sendRaw(sanguo::frameMessage("14list").substr(0, 7));
    halfway.close();

    // The largest allowed frame is taken as a message like any other.
    Client largest(server.port());
    ASSERT_EQ(largest.receive(), "01");
    largest.sendRaw(sanguo::frameMessage(std::string(sanguo::kMaxFrameBytes, '9')));
    // quiet() sends a request of its own after the big frame, so true means that the connection
    // survived and that nothing was sent in reply to the frame.
    EXPECT_TRUE(largest.quiet());

    // A newcomer greeted after all these connections shows that the server still accepts, not
    // merely that its process exists.
    Client late(server.port());
    EXPECT_EQ(late.receive(), "01");
    EXPECT_TRUE(server.running());
}

}  // namespace
}  // namespace e2e
