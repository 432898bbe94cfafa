#include "platform/speech.h"

#if SANGUO_HAS_SPEECHD
#include <libspeechd.h>
#include <sys/socket.h>
#include <sys/time.h>
#endif

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

namespace sanguo {

namespace {

#if SANGUO_HAS_SPEECHD
constexpr bool kSpeechService = true;
// How long one text may wait for the service's answer before the voice goes silent.
constexpr int kSpeechAnswerLimitMs = 2000;
#else
constexpr bool kSpeechService = false;
#endif
// How long the destructor waits for the speech thread to end.
constexpr int kSpeechEndWaitMs = 1000;

#if SANGUO_HAS_SPEECHD
SPDVoiceType voiceType(const std::string& name) {
    static const struct {
        const char* name;
        SPDVoiceType type;
    } kTypes[] = {
        {"male1", SPD_MALE1},     {"male2", SPD_MALE2},     {"male3", SPD_MALE3},
        {"female1", SPD_FEMALE1}, {"female2", SPD_FEMALE2}, {"female3", SPD_FEMALE3},
        {"child_male", SPD_CHILD_MALE}, {"child_female", SPD_CHILD_FEMALE},
    };
    for (const auto& t : kTypes)
        if (name == t.name) return t.type;
    return SPD_MALE1;
}

// The player's tuning on the connection: speech-dispatcher's volume runs -100..100.
void applyTuning(SPDConnection* c, const VoiceTuning& t) {
    spd_set_volume(c, t.volume * 2 - 100);
    spd_set_voice_rate(c, t.rate);
    spd_set_voice_type(c, voiceType(t.voice));
}
#endif

bool speechTurnedOff() {
    const char* off = std::getenv("SANGUO_NO_SPEECH");
    return off && *off && std::strcmp(off, "0") != 0;
}

}  // namespace

// What the game's thread and the speech thread share, under the mutex. It
// lives as long as either of them needs it.
struct SpeechDispatcher::Shared {
    std::mutex mutex;
    std::condition_variable wake;   // a text, the opening's answer or the end, for the speech thread
    std::condition_variable ended;  // the speech thread has ended
    std::optional<std::string> pending;
    VoiceTuning tuning;  // the player's, for the next text
    bool stopping = false;
    bool finished = false;
    std::atomic<bool> silent{false};
    int openLimitMs = kSpeechOpenLimitMs;
#if SANGUO_HAS_SPEECHD
    // The opening, done by a helper thread of its own: the speech thread waits
    // for it only so long, and a late answer is closed by the helper.
    bool opened = false;
    bool openAbandoned = false;
    SPDConnection* connection = nullptr;
#endif
};

namespace {

#if SANGUO_HAS_SPEECHD
// The connection, or null when the service could not be had in time (or the
// program is ending). A template, as the shared state is the class's own.
template <class S>
SPDConnection* openWithinLimit(const std::shared_ptr<S>& shared) {
    std::thread([shared] {
        char* error = nullptr;
        SPDConnection* c = spd_open2("sanguo", "main", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
        if (error) std::free(error);
        std::unique_lock lock(shared->mutex);
        if (shared->openAbandoned) {
            lock.unlock();
            if (c) spd_close(c);
            return;
        }
        shared->connection = c;
        shared->opened = true;
        shared->wake.notify_all();
    }).detach();
    std::unique_lock lock(shared->mutex);
    const bool answered = shared->wake.wait_for(lock, std::chrono::milliseconds(shared->openLimitMs),
                                                [&] { return shared->opened || shared->stopping; });
    if (!answered || !shared->opened) {
        shared->openAbandoned = true;
        return nullptr;
    }
    SPDConnection* c = shared->connection;
    shared->connection = nullptr;
    if (c && shared->stopping) {
        lock.unlock();
        spd_close(c);
        return nullptr;
    }
    return c;
}

// A service that stops answering later holds a text only so long.
void limitWaits(SPDConnection* c) {
    timeval limit{kSpeechAnswerLimitMs / 1000, (kSpeechAnswerLimitMs % 1000) * 1000};
    ::setsockopt(c->socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(c->socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}
#endif

}  // namespace

SpeechDispatcher::SpeechDispatcher(int openLimitMs) : shared_(std::make_shared<Shared>()) {
    shared_->openLimitMs = openLimitMs;
    shared_->silent = !kSpeechService || speechTurnedOff();
}

SpeechDispatcher::~SpeechDispatcher() {
    if (!worker_.joinable()) return;
    std::unique_lock lock(shared_->mutex);
    shared_->stopping = true;
    shared_->pending.reset();
    shared_->wake.notify_all();
    const bool ended = shared_->ended.wait_for(lock, std::chrono::milliseconds(kSpeechEndWaitMs),
                                               [&] { return shared_->finished; });
    lock.unlock();
    if (ended)
        worker_.join();
    else
        worker_.detach();  // it holds its own share of the state and ends when the service lets it
}

bool SpeechDispatcher::available() const { return !shared_->silent; }

void SpeechDispatcher::tune(const VoiceTuning& tuning) {
    std::lock_guard lock(shared_->mutex);
    shared_->tuning = tuning;
}

void SpeechDispatcher::say(const std::string& text) {
    if (shared_->silent || text.empty()) return;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->pending = text;
    }
    shared_->wake.notify_all();
    if (worker_.joinable()) return;
#if SANGUO_HAS_SPEECHD
    worker_ = std::thread([shared = shared_] {
        SPDConnection* c = openWithinLimit(shared);
        if (c) {
            limitWaits(c);
            spd_set_language(c, "zh");
        } else {
            shared->silent = true;
        }
        std::optional<VoiceTuning> applied;
        while (c) {
            std::string next;
            VoiceTuning tuning;
            {
                std::unique_lock lock(shared->mutex);
                shared->wake.wait(lock, [&] { return shared->stopping || shared->pending.has_value(); });
                if (shared->stopping) break;
                next = std::move(*shared->pending);
                shared->pending.reset();
                tuning = shared->tuning;
            }
            spd_cancel(c);
            if (applied != tuning) {
                applyTuning(c, tuning);
                applied = tuning;
            }
            // The screen reader speaks with this priority too: ours then waits
            // its turn instead of being cut off by the next thing it says.
            if (spd_say(c, SPD_MESSAGE, next.c_str()) < 0) {
                shared->silent = true;
                break;
            }
        }
        if (c) spd_close(c);
        std::lock_guard lock(shared->mutex);
        shared->pending.reset();
        shared->finished = true;
        shared->ended.notify_all();
    });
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
