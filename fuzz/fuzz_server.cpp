// Feeds arbitrary input to the battlefield server the way the network would:
// the input is read as a sequence of events on four connections (opened,
// bytes arrived, closed), timer ticks and host actions. Bytes go through the
// connection's reader like on a real connection: the first read's first byte
// chooses frames (0x00) or the unframed wire (a read is a message), and a
// violation of the wire's rules closes the connection. After every event the
// server's state must stay sound.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "data/roster.h"
#include "fuzz_input.h"
#include "protocol/framing.h"
#include "protocol/wire.h"
#include "ports/seeded_random.h"
#include "server/battlefield_server.h"

namespace {

using namespace sanguo;

constexpr int kConnections = 4;

// The network as the server sees it: sends are dropped (their size checked),
// closes come back as disconnect events after the current event, as the real
// listener reports them.
struct FakeNetwork final : Connections {
    std::set<std::string> open;
    std::deque<std::string> closing;
    // With SANGUO_FUZZ_TRACE set, every message the server sends is printed
    // (to see how far an input gets, or to read a finding).
    const bool trace = std::getenv("SANGUO_FUZZ_TRACE") != nullptr;
    void send(const std::string& connection, const std::string& message) override {
        if (open.count(connection) == 0) return;
        if (trace) std::fprintf(stderr, "-> %s %s\n", connection.c_str(), message.c_str());
        if (message.size() > kMaxFrameBytes) {
            std::fprintf(stderr, "message of %zu bytes cannot be framed\n", message.size());
            std::abort();
        }
    }
    void close(const std::string& connection) override {
        if (open.count(connection) != 0) closing.push_back(connection);
    }
};


struct QuietLog final : ServerLog {
    void line(std::string_view) override {}
};

using fuzzing::Input;

const std::vector<GameObject>& fullRoster() {
    static const std::vector<GameObject> roster = buildGeneralRoster();
    return roster;
}

void checkSound(const BattlefieldServer& server) {
    const std::string fault = server.checkInvariants();
    if (!fault.empty()) {
        std::fprintf(stderr, "server state broken: %s\n", fault.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FakeNetwork network;
    SeededRandom random{12345};
    QuietLog log;
    BattlefieldServer server(network, random, log, fullRoster());
    Input in{data, size};
    server.startHosting(2 + in.byte() % 99, "192.0.2.1", "fuzz");

    const std::string names[kConnections] = {"10.0.0.1:1001", "10.0.0.2:1002", "[::1]:1003", "10.0.0.1:1004"};
    PlayerStreamReader readers[kConnections];

    auto disconnect = [&](int c) {
        if (network.open.erase(names[c]) != 0) {
            readers[c] = PlayerStreamReader();
            server.onClientDisconnected(names[c]);
        }
    };
    auto settle = [&] {
        while (!network.closing.empty()) {
            const std::string name = network.closing.front();
            network.closing.pop_front();
            for (int c = 0; c < kConnections; ++c) {
                if (names[c] == name) disconnect(c);
            }
        }
        checkSound(server);
    };

    while (!in.done()) {
        const std::uint8_t op = in.byte();
        const int c = op & 3;
        const std::string& name = names[c];
        switch ((op >> 2) % 6) {
            case 0:  // a connection opens
                if (network.open.insert(name).second) server.onClientConnected(name);
                break;
            case 1: {  // one read of raw bytes arrives and goes through the connection's reader
                if (network.open.count(name) == 0) break;
                const std::string_view chunk = in.bytes(in.byte());
                const bool ok = readers[c].feed(chunk);
                while (network.open.count(name) != 0) {
                    auto message = readers[c].nextView();
                    if (!message) break;
                    server.onMessage(name, *message);
                    if (std::find(network.closing.begin(), network.closing.end(), name) != network.closing.end()) break;
                }
                if (!ok) network.close(name);
                break;
            }
            case 2: {  // one whole message arrives (the fuzzer need not learn the framing)
                if (network.open.count(name) == 0) break;
                const std::size_t low = in.byte();
                const std::size_t length = low | (static_cast<std::size_t>(in.byte() & 1) << 8);
                server.onMessage(name, in.bytes(length));
                break;
            }
            case 3:  // the connection closes
                disconnect(c);
                break;
            case 4:  // the clock ticks
                for (int n = in.byte() % 8; n >= 0; --n) server.timerTick();
                break;
            case 5:  // the host acts
                if (const std::uint8_t action = in.byte(); action & 0x80) {
                    server.setMaxPlayers(action & 0x7F);
                } else {
                    server.broadcastNotice(static_cast<int>(action % 8) - 1);
                }
                break;
        }
        settle();
    }
    return 0;
}
