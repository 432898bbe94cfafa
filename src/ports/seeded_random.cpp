#include "ports/seeded_random.h"

#include <utility>

namespace sanguo {

// Rejection sampling over the generator's 32-bit words: a word is taken only below the largest
// multiple of the range, so every number from a to b is equally likely.
int SeededRandom::between(int a, int b) {
    if (b < a) std::swap(a, b);
    const std::uint64_t range = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a) + 1;
    constexpr std::uint64_t kWords = std::uint64_t{1} << 32;
    const std::uint64_t limit = kWords - kWords % range;
    std::uint64_t word;
    do {
        word = static_cast<std::uint32_t>(engine_());
    } while (word >= limit);
    return static_cast<int>(static_cast<std::int64_t>(a) + static_cast<std::int64_t>(word % range));
}

}  // namespace sanguo
