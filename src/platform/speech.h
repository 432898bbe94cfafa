#pragma once
// The program's own voice, for what a screen reader does not speak: lines
// appended to 显示编辑框 without the focus moving (emotes, "对方断线了"), and
// every text for players without a screen reader. speech-dispatcher
// (libspeechd) when it is there; without a speech service the game goes on
// silently.

#include <cstdio>
#include <memory>
#include <string>

namespace sanguo {

class Speech {
public:
    virtual ~Speech() = default;
    // Speaks the text now, cutting off what was being said of ours.
    virtual void say(const std::string& text) = 0;
};

// speech-dispatcher, opened at the first text; silent when it cannot be had.
class SpeechDispatcher final : public Speech {
public:
    SpeechDispatcher();
    ~SpeechDispatcher() override;
    SpeechDispatcher(const SpeechDispatcher&) = delete;
    SpeechDispatcher& operator=(const SpeechDispatcher&) = delete;

    void say(const std::string& text) override;
    // False once the service could not be reached (nothing more is tried).
    bool available() const { return !failed_; }

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
    bool failed_ = false;
};

// Writes every text it is handed, one line each, to a file before passing it
// on: tests read what reached the speech service.
class SpeechLog final : public Speech {
public:
    SpeechLog(Speech& next, const std::string& path);
    ~SpeechLog() override;
    void say(const std::string& text) override;

private:
    Speech& next_;
    std::FILE* file_ = nullptr;
};

}  // namespace sanguo
