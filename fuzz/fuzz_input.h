#pragma once
// A fuzz target's input, read front to back; past the end everything reads as 0.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sanguo::fuzzing {

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
    bool done() const { return pos >= size; }
    std::uint8_t byte() { return pos < size ? data[pos++] : 0; }
    std::string_view bytes(std::size_t n) {
        n = std::min(n, size - std::min(pos, size));
        std::string_view out(reinterpret_cast<const char*>(data) + pos, n);
        pos += n;
        return out;
    }
};

}  // namespace sanguo::fuzzing
