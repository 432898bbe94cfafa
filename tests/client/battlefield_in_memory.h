/*
 * Lets real client and server objects talk without a network. Tests add players, drive their
 * clients and call pump(), which hands sent messages to the server as GBK and brings its queued
 * replies back, round after round until one moves nothing. On destruction the invariants of the
 * server and of each client are checked, so a test also fails on a broken state it never looked
 * at.
 */
#pragma once
// Players' programs and a battlefield server in one process, their messages
// carried by queues: the roads of the player's side run on it.

#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "../fakes/player_ports.h"
#include "../fakes/server_ports.h"
#include "ports/seeded_random.h"
#include "server/battlefield_server.h"

namespace sanguo::client::testing {

using sanguo::testing::QueuedConnections;
using sanguo::testing::RecordingLog;

struct Player {
    std::string connection;
    ClientHarness h;
    // How many entries of link.connects and link.sent pump() has handled. Clearing link.sent
    // without resetting delivered would make later messages be skipped.
    size_t connects = 0, delivered = 0;
    bool closed = false;
    const PlayerRecord& me() const { return h.client.localPlayer(); }
    const BattleState& battle() const { return h.client.battle().state; }
};

struct Battlefield {
    QueuedConnections net;
    SeededRandom rng;
    RecordingLog log;
    // Takes the three members above, so they must stay declared before it.
    BattlefieldServer server{net, rng, log};
    // Held by pointer, so that a reference from add() outlives growth of the vector.
    std::vector<std::unique_ptr<Player>> players;

    explicit Battlefield(std::uint32_t seed = 7) : rng(seed) { server.startHosting(10, "127.0.0.1", "host"); }
    ~Battlefield() {
        EXPECT_EQ(server.checkInvariants(), "");
        for (auto& p : players) EXPECT_EQ(p->h.client.checkInvariants(), "") << p->connection;
    }

    Player& add(const std::string& connection) {
        players.push_back(std::make_unique<Player>());
        players.back()->connection = connection;
        players.back()->h.system.disk = "disk of " + connection;  // one player per computer
        return *players.back();
    }

    // Carries every message and connection until nothing moves.
    void pump() {
        for (bool moved = true; moved;) {
            moved = false;
            for (auto& p : players) {
                if (p->h.link.connects.size() > p->connects) {
                    p->connects = p->h.link.connects.size();
                    p->h.client.onConnected();
                    server.onClientConnected(p->connection);
                    moved = true;
                }
                while (p->delivered < p->h.link.sent.size()) {
                    // After a close the message is still counted, or this loop would never end,
                    // but it is dropped.
                    if (!p->closed) server.onMessage(p->connection, toGbkLossy(p->h.link.sent[p->delivered]));
                    ++p->delivered;
                    moved = true;
                }
            }
            while (!net.queue.empty()) {
                QueuedConnections::Out out = net.queue.front();
                // Popped before delivery, so replies queued by a handler are met by this same
                // loop.
                net.queue.pop_front();
                for (auto& p : players) {
                    if (p->connection != out.connection || p->closed) continue;
                    if (out.close) {
                        p->closed = true;
                        server.onClientDisconnected(p->connection);
                        p->h.client.onClosed();
                    } else {
                        p->h.client.onMessage(out.message);
                    }
                }
                moved = true;
            }
        }
    }

    void newGame(Player& p, const std::string& nickname) {
        p.h.client.onStart();
        p.h.client.onCommand(Command::newGame);
        p.h.answer(Button::ok, nickname);
        p.h.answer(Button::ok, "127.0.0.1");
        pump();
    }
};

}  // namespace sanguo::client::testing
