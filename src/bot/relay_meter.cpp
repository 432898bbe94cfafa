/*
 * Times relayed messages by pairing each receipt with an earlier send. Sends wait in a queue per
 * sender and receiver; a receipt looks for its payload there and, on a match, adds one latency for
 * percentile to rank. Both calls must read the same clock.
 */
#include "bot/relay_meter.h"

#include <algorithm>
#include <cmath>

#include "protocol/fields.h"

namespace sanguo::bot {
namespace {

constexpr size_t kNumber = 6;

bool relay(std::string_view m, size_t header) { return m.size() >= header && m.substr(0, 2) == "19"; }

}  // namespace

void RelayMeter::sent(std::string_view message, std::int64_t nowUs) {
    if (!relay(message, 2 + 2 * kNumber)) return;
    const int from = readNumber(message.substr(2, kNumber));
    const int to = readNumber(message.substr(2 + kNumber, kNumber));
    auto& queue = inFlight_[{from, to}];
    queue.emplace_back(std::string(message.substr(2 + 2 * kNumber)), nowUs);
    // Caps a pair's queue by dropping its oldest send.
    if (queue.size() > kHeld) queue.pop_front();
}

void RelayMeter::received(int receiver, std::string_view message, std::int64_t nowUs) {
    if (!relay(message, 2 + kNumber)) return;
    const int from = readNumber(message.substr(2, kNumber));
    auto it = inFlight_.find({from, receiver});
    if (it == inFlight_.end()) return;
    const std::string_view payload = message.substr(2 + kNumber);
    auto& queue = it->second;
    auto match = std::find_if(queue.begin(), queue.end(), [&](const auto& s) { return s.first == payload; });
    if (match == queue.end()) return;
    latencies_.push_back(nowUs - match->second);
    // Sends ahead of the match go too: with A, B and C waiting, receiving B leaves only C.
    queue.erase(queue.begin(), match + 1);
}

std::int64_t RelayMeter::percentile(double p) const {
    if (latencies_.empty()) return 0;
    std::vector<std::int64_t> sorted = latencies_;
    std::sort(sorted.begin(), sorted.end());
    // With 10 samples, p = 95 gives ceil(9.5) = 10, the largest; p = 0 gives 0, raised to rank 1.
    size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
    rank = std::clamp<size_t>(rank, 1, sorted.size());
    return sorted[rank - 1];
}

}  // namespace sanguo::bot
