#pragma once
// The program's own voice, for what a screen reader does not speak: lines
// appended to 显示编辑框 without the focus moving (emotes, "对方断线了"), and
// every text for players without a screen reader. speech-dispatcher
// (libspeechd) when it is there; without a speech service the game goes on
// silently.

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace sanguo {

// How the game's voice speaks: the player's choice.
struct VoiceTuning {
    int volume = 100;           // 0..100
    int rate = 0;               // -100 (slowest) ..100 (fastest)
    std::string voice = "male1";  // one of speech-dispatcher's voice types, as gameVoices() names them
    bool operator==(const VoiceTuning&) const = default;
};

class Speech {
public:
    virtual ~Speech() = default;
    // Speaks the text now, cutting off what was being said of ours.
    virtual void say(const std::string& text) = 0;
    // The texts from now on are spoken so.
    virtual void tune(const VoiceTuning& tuning) = 0;
};

// How long the speech service may take to answer the opening of the connection.
inline constexpr int kSpeechOpenLimitMs = 3000;

// speech-dispatcher, reached from a thread of its own so that the game never
// waits for it. That thread opens the connection at the first text (the
// address is libspeechd's: SPEECHD_ADDRESS, else the user's own service) and
// owns it; say() hands each text over and returns at once, and a newer text
// replaces one not yet spoken. A service that cannot be reached, or does not
// answer the opening within the limit or a text later, leaves the game silent
// for good. SANGUO_NO_SPEECH=1 in the environment keeps it silent from the
// start (tests that must not speak through the machine's own service).
class SpeechDispatcher final : public Speech {
public:
    explicit SpeechDispatcher(int openLimitMs = kSpeechOpenLimitMs);
    // Waits a moment at most for the speech thread; one that is stuck in the
    // service is left to end by itself.
    ~SpeechDispatcher() override;
    SpeechDispatcher(const SpeechDispatcher&) = delete;
    SpeechDispatcher& operator=(const SpeechDispatcher&) = delete;

    void say(const std::string& text) override;
    void tune(const VoiceTuning& tuning) override;
    // False once the service could not be had, or speech is off (nothing more is tried).
    bool available() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread worker_;
};

// Writes every text it is handed, one line each, to a file before passing it
// on: tests read what reached the speech service.
class SpeechLog final : public Speech {
public:
    SpeechLog(Speech& next, const std::string& path);
    ~SpeechLog() override;
    void say(const std::string& text) override;
    void tune(const VoiceTuning& tuning) override { next_.tune(tuning); }

private:
    Speech& next_;
    std::FILE* file_ = nullptr;
};

}  // namespace sanguo
