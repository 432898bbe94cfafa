#include "protocol/framing.h"

namespace sanguo {

namespace {

std::uint32_t readLength(std::string_view header) {
    return (std::uint32_t{static_cast<unsigned char>(header[0])} << 24) |
           (std::uint32_t{static_cast<unsigned char>(header[1])} << 16) |
           (std::uint32_t{static_cast<unsigned char>(header[2])} << 8) |
           std::uint32_t{static_cast<unsigned char>(header[3])};
}

}  // namespace

std::string frameMessage(std::string_view message) {
    const auto n = static_cast<std::uint32_t>(message.size());
    std::string frame;
    frame.reserve(kFrameHeaderBytes + message.size());
    frame.push_back(static_cast<char>((n >> 24) & 0xFF));
    frame.push_back(static_cast<char>((n >> 16) & 0xFF));
    frame.push_back(static_cast<char>((n >> 8) & 0xFF));
    frame.push_back(static_cast<char>(n & 0xFF));
    frame.append(message);
    return frame;
}

bool FrameDecoder::feed(std::string_view bytes) {
    if (violated_) {
        return false;
    }
    compact();
    buffer_.append(bytes);
    checkHeader();
    return !violated_;
}

// Walks the headers of the frames received so far, so an oversized length is
// caught as soon as its four bytes are in, without waiting for its body.
void FrameDecoder::checkHeader() {
    while (buffer_.size() - checkedUpTo_ >= kFrameHeaderBytes) {
        const std::uint32_t length =
            readLength(std::string_view(buffer_).substr(checkedUpTo_, kFrameHeaderBytes));
        if (length > kMaxFrameBytes) {
            violated_ = true;
            buffer_.resize(checkedUpTo_);  // keep only the frames before the bad one
            return;
        }
        if (buffer_.size() - checkedUpTo_ - kFrameHeaderBytes < length) {
            return;  // this frame is still incomplete
        }
        checkedUpTo_ += kFrameHeaderBytes + length;
    }
}

std::optional<std::string> FrameDecoder::next() {
    auto message = nextView();
    if (!message) return std::nullopt;
    return std::string(*message);
}

std::optional<std::string_view> FrameDecoder::nextView() {
    compact();
    if (readPos_ >= checkedUpTo_) {
        return std::nullopt;  // no complete frame
    }
    const std::uint32_t length =
        readLength(std::string_view(buffer_).substr(readPos_, kFrameHeaderBytes));
    const std::string_view message = std::string_view(buffer_).substr(readPos_ + kFrameHeaderBytes, length);
    readPos_ += kFrameHeaderBytes + length;
    return message;
}

void FrameDecoder::compact() {
    if (readPos_ == buffer_.size()) {
        buffer_.clear();
        checkedUpTo_ = 0;
        readPos_ = 0;
    } else if (readPos_ > 4096 && readPos_ * 2 > buffer_.size()) {
        buffer_.erase(0, readPos_);
        checkedUpTo_ -= readPos_;
        readPos_ = 0;
    }
}

}  // namespace sanguo
