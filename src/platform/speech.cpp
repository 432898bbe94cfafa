#include "platform/speech.h"


#if SANGUO_HAS_SPEECHD
#include <libspeechd.h>
#endif

#include <cstdlib>

namespace sanguo {

struct SpeechDispatcher::Connection {
#if SANGUO_HAS_SPEECHD
    SPDConnection* spd = nullptr;
#endif
};

SpeechDispatcher::SpeechDispatcher() = default;

SpeechDispatcher::~SpeechDispatcher() {
#if SANGUO_HAS_SPEECHD
    if (connection_ && connection_->spd) spd_close(connection_->spd);
#endif
}

void SpeechDispatcher::say(const std::string& text) {
    if (failed_ || text.empty()) return;
#if SANGUO_HAS_SPEECHD
    if (!connection_) {
        connection_ = std::make_unique<Connection>();
        char* error = nullptr;
        connection_->spd = spd_open2("sanguo", "main", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
        if (error) std::free(error);
        if (!connection_->spd) {
            failed_ = true;
            return;
        }
        spd_set_language(connection_->spd, "zh");
    }
    spd_cancel(connection_->spd);
    if (spd_say(connection_->spd, SPD_TEXT, text.c_str()) < 0) {
        spd_close(connection_->spd);
        connection_->spd = nullptr;
        failed_ = true;
    }
#else
    failed_ = true;
#endif
}

SpeechLog::SpeechLog(Speech& next, const std::string& path) : next_(next), file_(std::fopen(path.c_str(), "a")) {}

SpeechLog::~SpeechLog() {
    if (file_) std::fclose(file_);
}

void SpeechLog::say(const std::string& text) {
    if (file_) {
        std::string line = text;
        for (char& c : line)
            if (c == '\n' || c == '\r') c = ' ';
        std::fprintf(file_, "%s\n", line.c_str());
        std::fflush(file_);
    }
    next_.say(text);
}

}  // namespace sanguo
