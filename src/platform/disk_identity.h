#pragma once
// The identity of this computer as the battlefield registers it: the model
// text of the disk that holds "/" followed directly by its serial number, as
// Linux reports them; the machine id where the disk tells nothing (a virtual
// disk, a container).

#include <filesystem>
#include <string>

namespace sanguo {

// Reads /proc, /sys, /run/udev and /etc below root ("/" on a real system).
std::string diskIdentity(const std::filesystem::path& root = "/");

}  // namespace sanguo
