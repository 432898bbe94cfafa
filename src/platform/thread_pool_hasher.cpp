#include "platform/thread_pool_hasher.h"

#include <sys/resource.h>
#include <unistd.h>

#include "server/password_hash.h"

namespace sanguo {

namespace {

// A little below the event thread: enough to keep battles ahead of hashing, not so much that a
// busy machine starves the hashing (a returning player waits for it).
constexpr int kWorkerNice = 3;

// Lowers the calling worker thread's priority once (Linux keeps a nice value per thread).
void yieldToEventThread() {
    thread_local bool lowered = false;
    if (lowered) return;
    lowered = true;
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kWorkerNice);
}

}  // namespace

ThreadPoolPasswordHasher::ThreadPoolPasswordHasher(int threads, QObject* parent) : QObject(parent) {
    pool_.setMaxThreadCount(threads < 1 ? 1 : threads);
}

ThreadPoolPasswordHasher::~ThreadPoolPasswordHasher() {
    pool_.clear();
    pool_.waitForDone();
}

void ThreadPoolPasswordHasher::hash(std::string passwordUtf8, Hashed done) {
    pool_.start([this, pw = std::move(passwordUtf8), done = std::move(done)] {
        yieldToEventThread();
        std::string stored = hashPassword(pw);
        QMetaObject::invokeMethod(
            this, [done, stored = std::move(stored)] { done(stored); }, Qt::QueuedConnection);
    });
}

void ThreadPoolPasswordHasher::verify(std::string stored, std::string passwordUtf8, Checked done) {
    pool_.start([this, stored = std::move(stored), pw = std::move(passwordUtf8), done = std::move(done)] {
        yieldToEventThread();
        const bool matches = passwordMatches(stored, pw);
        QMetaObject::invokeMethod(
            this, [done, matches] { done(matches); }, Qt::QueuedConnection);
    });
}

}  // namespace sanguo
