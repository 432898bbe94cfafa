#pragma once
// The relay's latency as the bots of one process see it: the time from one
// bot sending a battle message ("19" + sender + receiver + sub-message) to the
// other bot receiving it ("19" + sender + sub-message). Messages are matched
// by sender, receiver and their bytes, in order; one the server dropped is
// skipped when a later one arrives.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sanguo::bot {

class RelayMeter {
public:
    // A message a bot sent, at a time in microseconds.
    void sent(std::string_view message, std::int64_t nowUs);
    // A message bot `receiver` (his player number) received.
    void received(int receiver, std::string_view message, std::int64_t nowUs);

    // Latencies measured so far, in microseconds, in arrival order.
    const std::vector<std::int64_t>& latencies() const { return latencies_; }
    // The p-th percentile (0..100) by the nearest rank; 0 with no measurement.
    std::int64_t percentile(double p) const;

private:
    static constexpr size_t kHeld = 64;  // unmatched sends kept per pair of players
    std::map<std::pair<int, int>, std::deque<std::pair<std::string, std::int64_t>>> inFlight_;
    std::vector<std::int64_t> latencies_;
};

}  // namespace sanguo::bot
