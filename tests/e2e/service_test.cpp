// sanguo-server as a service: the host's commands through its control socket,
// which only the server's own user can use, and what it tells the service
// manager on $NOTIFY_SOCKET.

#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "harness.h"
#include "players.h"

namespace e2e {
namespace {

// A folder of the test's own, removed after it.
struct Folder {
    // mkdtemp writes the folder's final name over the X's in place, so the pattern has to be a
    // modifiable string. A failure is recorded without a fatal assertion, since those return from
    // the function and a constructor does not allow that.
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sanguo-service-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
        path = pattern;
    }
    // Takes the error_code form of remove_all so that a folder which cannot be removed is ignored
    // instead of throwing out of a destructor.
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// What a command through the control socket gets: sanguo-server --command LINE.
RunResult command(const std::string& socket, const std::string& line) {
    // The line travels as one argument, so a command with a space such as "notice 2" reaches the
    // server's program whole.
    return runServer({"--command", line, "--control-socket", socket});
}

// Runs one server through its whole life: the socket's mode, a joined player, the commands, then
// quit. The order matters, because the ledger and notice answers count the player and nothing can
// be asked after quit.
TEST(ControlSocket, AnswersTheHostsCommandsFromTheServersOwnUser) {
    Folder folder;
    const std::string socket = folder / "control";
    ServerProcess server({"--control-socket", socket});
    ASSERT_TRUE(server.running());

    struct stat file {};
    ASSERT_EQ(::stat(socket.c_str(), &file), 0);
    EXPECT_TRUE(S_ISSOCK(file.st_mode));
    // The mask keeps the permission bits along with set-uid, set-gid and sticky, so 0600 here
    // means read and write for the owner and nothing else.
    EXPECT_EQ(file.st_mode & 07777, 0600u);

    // Joins before the commands are sent, so that the ledger has a row with this number and the
    // notice has one receiver.
    Player guan = join(server, "关羽", "disk-guan");
    // Each command is answered with what it prints and what it logs.
    const struct {
        std::string line;
        // A piece of the answer, not all of it; that is why ledger is asked twice, once for the
        // player's row and once for the totals.
        std::string answer;
    } cases[] = {
        {"ledger", "player\t" + std::to_string(guan.number) + "\t"},
        {"ledger", "ledger\t1 players\t"},
        {"notice 2", "notice 2 sent to 1 players\n"},
        {"notice 9", "notice: the notice number must be 1 to 5\n"},
        {"launch the fleet", "commands: notice K (1 to 5), news, ledger, quit"},
    };
    for (const auto& c : cases) {
        const RunResult run = command(socket, c.line);
        // The status tells that the server was reached and answered, so it is 0 even for the
        // notice number out of range and the unknown command.
        EXPECT_EQ(run.status, 0) << c.line << ": " << run.errors;
        EXPECT_NE(run.output.find(c.answer), std::string::npos) << c.line << " answered: " << run.output;
    }
    EXPECT_TRUE(guan->receive().has_value()) << "notice 2 did not reach the player";
    // The log says where each command came from.
    EXPECT_TRUE(server.waitForLog("control socket: ledger"));
    EXPECT_TRUE(server.waitForLog("control socket: notice"));
    EXPECT_TRUE(server.waitForLog("control socket: an unknown command"));

    const RunResult quit = command(socket, "quit");
    EXPECT_EQ(quit.status, 0);
    EXPECT_NE(quit.output.find("quit: stopping"), std::string::npos) << quit.output;
    // Waits for the process to end before looking at the files, since the socket is expected to be
    // gone and the backup written only by then.
    EXPECT_EQ(server.waitForExit(), 0);
    EXPECT_FALSE(std::filesystem::exists(socket)) << "the socket is left behind";
    // The quit through the socket made the final backup.
    EXPECT_TRUE(std::filesystem::exists(server.dataDir() + "/serverlog.ini"));
    EXPECT_NE(command(socket, "news").status, 0) << "a command to no server succeeded";
}

// Tries the socket twice from a forked process running as nobody: first with the mode the server
// gave it, then with the mode opened to everyone, so that the file's mode and the server's own
// check are tested apart.
TEST(ControlSocket, RefusesAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // mkdtemp makes a folder that only its owner can enter. It is opened to 0755 so that nobody
    // can reach the socket; otherwise the first attempt would fail with the same EACCES because of
    // the folder and prove nothing about the socket's mode.
    Folder folder;
    ::chmod(folder.path.c_str(), 0755);
    const std::string socket = folder / "control";
    ServerProcess server({"--control-socket", socket});
    ASSERT_TRUE(server.running());

    // Another user's process: kept out by the file's mode, and refused by the
    // server even when the mode lets it through.
    auto connectAsNobody = [&](bool loosened) {
        if (loosened) ::chmod(socket.c_str(), 0666);
        // Carries the child's text back to the parent: the reason connect failed, or what the
        // server answered.
        int pipeFds[2];
        EXPECT_EQ(::pipe(pipeFds), 0);
        // The child reports through the pipe and its exit status, because a test failure recorded
        // in its copy of the memory would not reach the parent. Status 0 means connected, 1
        // refused by connect, 3 unable to change user.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipeFds[0]);
            // The group goes first: once the user id is no longer root, the process may not change
            // its group. _Exit leaves without running the exit handlers copied from the test
            // program.
            if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) std::_Exit(3);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // Copies at most one byte less than the array holds; the address was zeroed, so the
            // path stays terminated.
            std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                const std::string why = std::strerror(errno);
                (void)!::write(pipeFds[1], why.data(), why.size());
                std::_Exit(1);
            }
            (void)!::send(fd, "destroy\n", 8, MSG_NOSIGNAL);  // the server may have closed already
            char answer[256];
            ssize_t n;
            while ((n = ::read(fd, answer, sizeof answer)) > 0) (void)!::write(pipeFds[1], answer, static_cast<size_t>(n));
            std::_Exit(0);
        }
        ::close(pipeFds[1]);
        // With the parent's own write end closed, read returns 0 as soon as the child has ended.
        // Reading before waitpid also keeps the child from blocking on a full pipe.
        std::string said;
        char buffer[256];
        ssize_t n;
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) said.append(buffer, static_cast<size_t>(n));
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (loosened) ::chmod(socket.c_str(), 0600);
        // A child ended by a signal has no exit status and gives -1, which matches neither
        // expected value.
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, said);
    };
    const auto [keptOut, why] = connectAsNobody(false);
    EXPECT_EQ(keptOut, 1);
    EXPECT_EQ(why, std::strerror(EACCES));
    const auto [connected, answer] = connectAsNobody(true);
    EXPECT_EQ(connected, 0);
    EXPECT_EQ(answer, "refused: only the server's own user may send it commands\n");
    EXPECT_TRUE(server.waitForLog("control socket: refused a connection from user id " + std::to_string(nobody->pw_uid)));
    EXPECT_TRUE(server.running()) << "the refused destroy stopped the server";
    EXPECT_EQ(command(socket, "news").status, 0) << "the owner is no longer answered";
}

// Plays the service manager's side with a datagram socket, and checks the message sent at start
// and the one sent at SIGTERM.
TEST(ServiceManager, IsToldWhenTheServerIsReadyAndWhenItStops) {
    Folder folder;
    const std::string notify = folder / "notify";
    // Datagrams keep their boundaries, so one recv gives one whole notification. The socket is
    // bound before the server starts, so the first message has somewhere to go, and close-on-exec
    // keeps it out of the server's process.
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, notify.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Five seconds for each recv; after that next() returns "(nothing)" and the comparison fails
    // instead of the test hanging.
    const timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    auto next = [fd] {
        char buffer[512];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string("(nothing)");
    };

    ::setenv("NOTIFY_SOCKET", notify.c_str(), 1);
    // The variable is set only around this start, so processes started later by the same test
    // program do not inherit it.
    ServerProcess server;
    ::unsetenv("NOTIFY_SOCKET");
    ASSERT_TRUE(server.running());
    // Ready once it listens: a player can connect at once.
    EXPECT_EQ(next(), "READY=1\nSTATUS=listening on port " + std::to_string(server.port()));
    Client client(server.port());
    EXPECT_EQ(client.receive(), "01");
    EXPECT_EQ(server.stop(SIGTERM), 0);
    EXPECT_EQ(next(), "STOPPING=1");
    ::close(fd);
}

}  // namespace
}  // namespace e2e
