// How long reading a message takes, finding it in the message table included: the server's read
// of a battle relay (the envelope and its sub-message, numbers only) and every message of the
// table read as its receiver reads it.
//
// Usage: bench_messages [reads per batch, default 100000]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "protocol/messages.h"

namespace {

using namespace sanguo;
using Clock = std::chrono::steady_clock;

constexpr int kBatches = 30;

// Nanoseconds per read in the fastest of kBatches batches (the least disturbed by other work on the
// machine), each batch reading the messages `reads` times in turn; `read` answers whether the
// message was found.
template <class Read>
double nanosecondsPerRead(const std::vector<std::string>& messages, int reads, Read read) {
    std::vector<double> batches;
    size_t found = 0;
    for (int b = 0; b <= kBatches; ++b) {
        const auto start = Clock::now();
        for (int i = 0; i < reads; ++i) found += read(messages[static_cast<size_t>(i) % messages.size()]);
        const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / reads;
        if (b > 0) batches.push_back(ns);  // the first batch warms up
    }
    if (found != static_cast<size_t>(kBatches + 1) * static_cast<size_t>(reads)) {
        std::fprintf(stderr, "bench_messages: a message of the table was not found\n");
        std::exit(1);
    }
    return *std::min_element(batches.begin(), batches.end());
}

// Every message of one direction, built with its fields left at 0 or empty.
std::vector<std::string> messagesOf(Direction direction) {
    std::vector<std::string> out;
    for (const MessageSpec& spec : messageTable())
        if (spec.direction == direction) out.push_back(buildMessage(spec.id));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const int reads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const std::vector<std::string> relay = {buildRelay(MessageId::SkillChoice, 1, 2, {1, 11, 100})};
    const std::vector<std::string> toServer = messagesOf(Direction::ToServer);
    const std::vector<std::string> relayed = messagesOf(Direction::Relay);
    const std::vector<std::string> toClient = messagesOf(Direction::ToClient);

    std::printf("fastest of %d batches of %d reads, nanoseconds per read\n", kBatches, reads);
    std::printf("  server's relay read (envelope + sub-message, numbers): %8.1f\n",
                nanosecondsPerRead(relay, reads, [](const std::string& m) {
                    const auto envelope = readNumbersToServer(m);
                    return envelope && readRelayNumbers(splitAtServer(m).P).has_value();
                }));
    std::printf("  every message to the server (%2zu), numbers:            %8.1f\n", toServer.size(),
                nanosecondsPerRead(toServer, reads,
                                   [](const std::string& m) { return readNumbersToServer(m).has_value(); }));
    std::printf("  every relayed sub-message (%2zu), numbers:              %8.1f\n", relayed.size(),
                nanosecondsPerRead(relayed, reads,
                                   [](const std::string& m) { return readRelayNumbers(m).has_value(); }));
    std::printf("  every message to the client (%2zu), parsed:             %8.1f\n", toClient.size(),
                nanosecondsPerRead(toClient, reads, [](const std::string& m) { return parseToClient(m).has_value(); }));
    return 0;
}
