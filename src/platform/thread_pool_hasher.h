#pragma once
// Password hashing on a small pool of worker threads; each answer is posted back to the
// thread that owns this object (the server's event thread) as an event of its own.

#include <QObject>
#include <QThreadPool>

#include "ports/password_hasher.h"

namespace sanguo {

class ThreadPoolPasswordHasher final : public QObject, public PasswordHasher {
public:
    // Workers run at a lower priority than the event thread, so hashing never slows a battle.
    explicit ThreadPoolPasswordHasher(int threads = 2, QObject* parent = nullptr);
    // Waits for the hashes under way; their answers are dropped.
    ~ThreadPoolPasswordHasher() override;

    void hash(std::string passwordUtf8, Hashed done) override;
    void verify(std::string stored, std::string passwordUtf8, Checked done) override;

private:
    QThreadPool pool_;
};

}  // namespace sanguo
