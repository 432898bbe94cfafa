#include "platform/clock_random.h"

#include <chrono>

namespace sanguo {

void ClockRandom::reseed() {
    const auto now = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    const auto steady = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    ++reseeds_;
    seed(static_cast<std::uint32_t>(now ^ (now >> 32) ^ steady ^ (steady >> 32) ^ (reseeds_ * 0x9E3779B97F4A7C15ull)));
}

}  // namespace sanguo
