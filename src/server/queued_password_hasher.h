#pragma once
// A password hasher without threads: requests wait until finishAll() does the work on the
// caller's thread and answers them in order. For unit tests, the fuzzer and in-process
// benchmarks, which decide when the answers arrive.

#include <deque>
#include <functional>
#include <utility>

#include "ports/password_hasher.h"
#include "server/password_hash.h"

namespace sanguo {

class QueuedPasswordHasher final : public PasswordHasher {
public:
    void hash(std::string passwordUtf8, Hashed done) override {
        jobs_.push_back([pw = std::move(passwordUtf8), done = std::move(done)] { done(hashPassword(pw)); });
    }
    void verify(std::string stored, std::string passwordUtf8, Checked done) override {
        jobs_.push_back([stored = std::move(stored), pw = std::move(passwordUtf8), done = std::move(done)] {
            done(passwordMatches(stored, pw));
        });
    }
    // Answers every request, including those made by the answers; how many were answered.
    int finishAll() {
        int answered = 0;
        while (!jobs_.empty()) {
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            job();
            ++answered;
        }
        return answered;
    }
    std::size_t pending() const { return jobs_.size(); }

private:
    std::deque<std::function<void()>> jobs_;
};

}  // namespace sanguo
