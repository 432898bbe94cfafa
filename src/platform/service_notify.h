#pragma once
// Tells the service manager how the server is doing: a datagram with
// "READY=1", "STOPPING=1" or "STATUS=…" to the socket named in $NOTIFY_SOCKET.
// Without that variable (started from a terminal) nothing is sent.

#include <string_view>

namespace sanguo {

// True when the state went out to the service manager.
bool notifyServiceManager(std::string_view state);

}  // namespace sanguo
