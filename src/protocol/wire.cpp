#include "protocol/wire.h"

namespace sanguo {

bool PlayerStreamReader::feed(std::string_view read) {
    if (violated_) return false;
    if (read.empty()) return true;
    if (wire_ == Wire::Undecided) wire_ = read.front() == '\0' ? Wire::Framed : Wire::Unframed;
    if (wire_ == Wire::Framed) {
        violated_ = !frames_.feed(read);
        return !violated_;
    }
    // On the unframed wire a read is one message; one that could not be framed is refused.
    if (read.size() > kMaxFrameBytes) {
        violated_ = true;
        unframedWaiting_ = false;
        return false;
    }
    unframed_.assign(read);
    unframedWaiting_ = true;
    return true;
}

std::optional<std::string_view> PlayerStreamReader::nextView() {
    if (wire_ == Wire::Framed) return frames_.nextView();
    if (!unframedWaiting_) return std::nullopt;
    unframedWaiting_ = false;
    return std::string_view(unframed_);
}

bool ServerStreamReader::feed(std::string_view read) {
    if (violated_) return false;
    if (read.empty()) return true;
    if (wire_ == Wire::Undecided) {
        const std::string offered = std::string(kGreeting) + std::string(kFrameOffer);
        if (waitingForOffer_) {
            // The read after a bare greeting: the offer, or the unframed wire's next message.
            waitingForOffer_ = false;
            if (read.substr(0, kFrameOffer.size()) == kFrameOffer) {
                decide(Wire::Framed);
                takeFramed(read.substr(kFrameOffer.size()));
            } else {
                decide(Wire::Unframed);
                takeUnframed(read);
            }
        } else if (read == kGreeting) {
            waitingForOffer_ = true;
        } else if (read.substr(0, offered.size()) == offered) {
            decide(Wire::Framed);
            takeFramed(read.substr(offered.size()));
        } else {
            wire_ = Wire::Unframed;  // no greeting of ours: the read is the unframed wire's message
            takeUnframed(read);
        }
        return !violated_;
    }
    if (wire_ == Wire::Framed) {
        takeFramed(read);
    } else {
        takeUnframed(read);
    }
    return !violated_;
}

void ServerStreamReader::offerWaitOver() {
    if (!waitingForOffer_) return;
    waitingForOffer_ = false;
    decide(Wire::Unframed);
}

// The wire is agreed on the greeting: the greeting is handed out first.
void ServerStreamReader::decide(Wire wire) {
    wire_ = wire;
    ready_.emplace_back(kGreeting);
}

void ServerStreamReader::takeUnframed(std::string_view read) {
    if (read.empty()) return;
    if (read.size() > kMaxFrameBytes) {
        violated_ = true;
        return;
    }
    ready_.emplace_back(read);
}

// Having answered framed, the player may still get bare bytes the server wrote
// before it saw the answer. Game text never holds a 0x00 byte, so what comes
// before the first 0x00 is one bare message, and from it on the stream is frames.
void ServerStreamReader::takeFramed(std::string_view bytes) {
    if (!framesBegun_) {
        const std::size_t zero = bytes.find('\0');
        takeUnframed(bytes.substr(0, zero));
        if (zero == std::string_view::npos || violated_) return;
        framesBegun_ = true;
        bytes.remove_prefix(zero);
    }
    if (!frames_.feed(bytes)) violated_ = true;
    while (auto message = frames_.next()) ready_.push_back(std::move(*message));
}

std::optional<std::string> ServerStreamReader::next() {
    if (ready_.empty()) return std::nullopt;
    std::string message = std::move(ready_.front());
    ready_.pop_front();
    return message;
}

}  // namespace sanguo
