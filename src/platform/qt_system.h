#pragma once
// What the operating system tells and does for the player's program, over Qt:
// host name, own IP address, the disk identity, the date, web pages read
// without blocking. The clipboard and "open an address" are the front end's
// (the terminal prints them), so they are handed to functions it gives.

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ports/system.h"

class QNetworkAccessManager;

namespace sanguo {

class QtSystem final : public QObject, public System {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const std::string&)> setClipboard;
        std::function<void(const std::string&)> openAddress;
        // A page asked for with httpGet: its id, whether it was read, its bytes.
        std::function<void(int, bool, std::string_view)> httpPage;
    };
    static constexpr int kHttpTimeLimitMs = 10000;

    // identity, when given, replaces the disk identity (two players on one machine in tests).
    QtSystem(Hooks hooks, std::optional<std::string> identity, QObject* parent = nullptr);

    std::string hostName() override;
    std::string ipAddress() override;
    std::string diskIdentity() override;
    std::string dateTimeText() override;
    void setClipboard(const std::string& text) override;
    void openAddress(const std::string& address) override;
    void httpGet(int requestId, const std::string& url) override;

private:
    Hooks hooks_;
    std::optional<std::string> identity_;
    QNetworkAccessManager* web_ = nullptr;
};

// Hands an address to xdg-open, detached, when a desktop is present
// (DISPLAY or WAYLAND_DISPLAY); false when there is none or it cannot start.
bool openWithDesktop(const std::string& address);

}  // namespace sanguo
