#pragma once
// The System port: what the player's program asks of the operating system —
// the names it logs in with (host, address, disk), the time for the record,
// the clipboard, opening the community's pages and reading the server list.

#include <string>

namespace sanguo {

// What the operating system tells and does for the player's program.
class System {
public:
    virtual ~System() = default;
    virtual std::string hostName() = 0;
    virtual std::string ipAddress() = 0;
    // The system disk's model text followed directly by its serial number
    // (empty when the disk cannot be asked).
    virtual std::string diskIdentity() = 0;
    // The local date and time as text, for the record's connection lines.
    virtual std::string dateTimeText() = 0;
    // Puts the text on the clipboard; failures are not reported.
    virtual void setClipboard(const std::string& text) = 0;
    // Hands an address (web page, local file, chat link) to the system's "open".
    virtual void openAddress(const std::string& address) = 0;
    // Starts reading a web page; the bytes (as the server sent them) arrive
    // later in GameClient::onHttpPage with the same request id.
    virtual void httpGet(int requestId, const std::string& url) = 0;
};

}  // namespace sanguo
