#include "platform/clock_random.h"

#include <chrono>
#include <utility>

namespace sanguo {

ClockRandom::ClockRandom() { reseed(); }

int ClockRandom::between(int a, int b) {
    if (b < a) {
        std::swap(a, b);
    }
    return std::uniform_int_distribution<int>(a, b)(engine_);
}

void ClockRandom::reseed() {
    const auto now = static_cast<std::uint64_t>(
        std::chrono::system_clock::now().time_since_epoch().count());
    const auto steady = static_cast<std::uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    ++reseeds_;
    std::seed_seq seq{static_cast<std::uint32_t>(now), static_cast<std::uint32_t>(now >> 32),
                      static_cast<std::uint32_t>(steady), static_cast<std::uint32_t>(reseeds_)};
    engine_.seed(seq);
}

}  // namespace sanguo
