#include "platform/stderr_log.h"

#include <ctime>

namespace sanguo {

std::string timeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S ", &local);
    return std::string(text, n);
}

void StderrLog::line(std::string_view text) {
    // A news line may hold CR LF; the log keeps one event per line.
    std::string flat;
    flat.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        // Other control bytes (a line break or tab a peer slipped into a name) become spaces too.
        flat.push_back(static_cast<unsigned char>(text[i]) < 0x20 ? ' ' : text[i]);
    }
    const std::string out = timeStamp() + flat + "\n";
    std::fwrite(out.data(), 1, out.size(), out_);
    std::fflush(out_);
}

}  // namespace sanguo
