#pragma once
// SIGINT, SIGTERM and SIGHUP on the event loop: the handler only writes the signal's number into a pipe,
// and each signal that arrives is handed to `onStop` there. One per program.

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace sanguo {

class StopSignals final : public QObject {
public:
    explicit StopSignals(std::function<void(int signal)> onStop, QObject* parent = nullptr);
    ~StopSignals() override;
    // False when the pipe or the handlers could not be set up (errno tells why).
    bool installed() const { return installed_; }
    // "SIGINT", "SIGTERM" or "SIGHUP".
    static const char* name(int signal);

private:
    std::function<void(int)> onStop_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool installed_ = false;
};

}  // namespace sanguo
