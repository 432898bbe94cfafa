// The game's own voice never holds up the game: a speech service that takes
// the connection and never answers leaves say() returning at once and the game
// silent, and SANGUO_NO_SPEECH keeps the machine's own service out of it.

#include "platform/speech.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sanguo {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A speech service on a Unix socket that reads what it is sent and answers
// nothing. It hangs up on each caller after `hangUpAfter`, so that a caller
// that waits for an answer comes back (late) instead of waiting for ever.
class SilentService {
public:
    explicit SilentService(milliseconds hangUpAfter) : hangUpAfter_(hangUpAfter) {
        char pattern[] = "/tmp/sanguo-speech-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        path_ = dir_ + "/speechd.sock";
        listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0)
            ADD_FAILURE() << "no socket at " << path_;
        thread_ = std::thread([this] { serve(); });
    }
    ~SilentService() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
        std::filesystem::remove_all(dir_);
    }
    // The address in libspeechd's words.
    std::string address() const { return "unix_socket:" + path_; }
    // Bytes a caller sent: libspeechd's first command.
    std::string heard() {
        std::lock_guard lock(mutex_);
        return heard_;
    }

private:
    void serve() {
        struct Caller {
            int fd;
            Clock::time_point since;
        };
        std::vector<Caller> callers;
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) callers.push_back({::accept(listener_, nullptr, nullptr), Clock::now()});
            for (auto it = callers.begin(); it != callers.end();) {
                char buffer[256];
                const ssize_t n = ::recv(it->fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n > 0) {
                    std::lock_guard lock(mutex_);
                    heard_.append(buffer, static_cast<std::size_t>(n));
                }
                if (Clock::now() - it->since >= hangUpAfter_) {
                    ::close(it->fd);
                    it = callers.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (const Caller& c : callers) ::close(c.fd);
    }

    milliseconds hangUpAfter_;
    std::string dir_, path_;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::string heard_;
};

template <class Condition>
bool within(milliseconds limit, Condition done) {
    const auto end = Clock::now() + limit;
    while (!done() && Clock::now() < end) std::this_thread::sleep_for(milliseconds(10));
    return done();
}

milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

TEST(SpeechDispatcher, ASpeechServiceThatNeverAnswersNeitherHoldsUpSayNorTheEnd) {
    SilentService service(milliseconds(2000));
    ::setenv("SPEECHD_ADDRESS", service.address().c_str(), 1);
    ::unsetenv("SANGUO_NO_SPEECH");
    const auto start = Clock::now();
    {
        SpeechDispatcher speech(300);
        for (const char* text : {"吕布对着你大笑", "对方断线了", "开始战斗！"}) speech.say(text);
        EXPECT_LT(since(start).count(), 100);
        // The texts went to this service (not the machine's own), which never answers:
        // after the opening's limit the voice is given up.
        EXPECT_TRUE(within(milliseconds(1500), [&] { return !service.heard().empty(); }));
        EXPECT_TRUE(within(milliseconds(1500), [&] { return !speech.available(); }));
        const auto later = Clock::now();
        speech.say("再说一句");
        EXPECT_LT(since(later).count(), 50);
    }
    EXPECT_LT(since(start).count(), 1900);  // neither say nor the end waited for the service
}

TEST(SpeechDispatcher, SanguoNoSpeechKeepsTheSpeechServiceOut) {
    SilentService service(milliseconds(2000));
    ::setenv("SPEECHD_ADDRESS", service.address().c_str(), 1);
    ::setenv("SANGUO_NO_SPEECH", "1", 1);
    {
        SpeechDispatcher speech;
        EXPECT_FALSE(speech.available());
        speech.say("吕布对着你大笑");
    }
    EXPECT_FALSE(within(milliseconds(300), [&] { return !service.heard().empty(); }));
    ::unsetenv("SANGUO_NO_SPEECH");
}

}  // namespace
}  // namespace sanguo
