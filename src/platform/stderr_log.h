#pragma once
// The operator's log of the headless server: one line per event, each with
// the local date and time in front, on standard error.

#include <cstdio>
#include <string>
#include <string_view>

#include "ports/connections.h"

namespace sanguo {

// "2026-12-13 19:00:52 " for the current local time.
std::string timeStamp();

class StderrLog final : public ServerLog {
public:
    explicit StderrLog(std::FILE* out = stderr) : out_(out) {}
    void line(std::string_view text) override;

private:
    std::FILE* out_;
};

}  // namespace sanguo
