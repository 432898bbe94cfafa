#include "platform/disk_identity.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/user_folders.h"

namespace sanguo {

namespace {

namespace fs = std::filesystem;

std::string trimmed(std::string s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; };
    while (!s.empty() && space(s.back())) s.pop_back();
    std::size_t start = 0;
    while (start < s.size() && space(s[start])) ++start;
    return s.substr(start);
}

std::string firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return trimmed(line);
}

fs::path below(const fs::path& root, std::string_view absolute) {
    return root / fs::path(absolute).relative_path();
}

// "major:minor" of the block device of the file system mounted on "/", from
// mountinfo. Btrfs and others show an anonymous device (major 0) there; their
// mount source ("/dev/nvme0n1p2") names the real one.
std::string rootDevice(const fs::path& root) {
    std::ifstream in(below(root, "/proc/self/mountinfo"));
    std::string line, device, source;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, dev, base, mountPoint;
        fields >> id >> parent >> dev >> base >> mountPoint;
        if (mountPoint != "/") continue;
        device = dev;  // the last mount on "/" is the one seen
        source.clear();
        const std::size_t dash = line.find(" - ");
        if (dash != std::string::npos) {
            std::istringstream rest(line.substr(dash + 3));
            std::string type;
            rest >> type >> source;
        }
    }
    if (device.rfind("0:", 0) != 0 || source.rfind("/dev/", 0) != 0) return device;
    std::error_code ec;
    fs::path node = fs::canonical(below(root, source), ec);  // /dev/mapper/x leads to /dev/dm-0
    const std::string name = ec ? fs::path(source).filename().string() : node.filename().string();
    const std::string real = firstLine(below(root, "/sys/class/block") / name / "dev");
    return real.empty() ? device : real;
}

// The directory of the whole disk in /sys/block for a block device: a
// partition's parent, and for a mapped device (LVM, encryption) the disk under it.
fs::path diskDirectory(const fs::path& root, const std::string& device) {
    std::error_code ec;
    fs::path dir = fs::canonical(below(root, "/sys/dev/block") / device, ec);
    for (int depth = 0; !ec && depth < 8; ++depth) {
        if (fs::exists(dir / "partition", ec)) {
            dir = dir.parent_path();
            continue;
        }
        fs::path slave;
        for (const auto& entry : fs::directory_iterator(dir / "slaves", ec)) {
            slave = entry.path();
            break;
        }
        ec.clear();
        if (slave.empty()) return dir;
        dir = fs::canonical(slave, ec);
    }
    return {};
}

// udev's record of a device: "E:KEY=value" lines.
std::string udevValue(const fs::path& root, const std::string& device, std::string_view key) {
    std::ifstream in(below(root, "/run/udev/data") / ("b" + device));
    std::string line;
    const std::string prefix = "E:" + std::string(key) + "=";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0) return trimmed(line.substr(prefix.size()));
    }
    return {};
}

// The game's label in front of the disk's text: this hash is the game's and no other's.
constexpr std::string_view kIdentityLabel = "sanguo computer identity 1";

std::string machineId(const fs::path& root) {
    std::string machine = firstLine(below(root, "/etc/machine-id"));
    if (machine.empty()) machine = firstLine(below(root, "/var/lib/dbus/machine-id"));
    return machine;
}

// A new random key of 32 bytes as hex, kept in file (readable by its owner only).
std::string newKeptKey(const fs::path& file) {
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const std::string key =
        QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words)).toHex().toStdString();
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const std::string other = firstLine(file);  // made meanwhile by another copy of the game
        return other.empty() ? key : other;
    }
    const std::string line = key + "\n";
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    if (!written) fs::remove(file, ec);
    return key;
}

}  // namespace

std::string computerIdentity(const std::string& diskText, const std::string& key) {
    if (diskText.empty()) return {};
    QMessageAuthenticationCode code(QCryptographicHash::Sha256, QByteArray::fromStdString(key));
    code.addData(QByteArray(kIdentityLabel.data(), static_cast<qsizetype>(kIdentityLabel.size())));
    code.addData(QByteArray(1, '\0'));
    code.addData(QByteArray::fromStdString(diskText));
    return code.result().toHex().left(static_cast<qsizetype>(kComputerIdentityLength)).toStdString();
}

std::string identityKey(const fs::path& keyFolder, const fs::path& root) {
    if (std::string machine = machineId(root); !machine.empty()) return machine;
    const fs::path file = keyFolder / "identity.key";
    if (std::string kept = firstLine(file); !kept.empty()) return kept;
    return newKeptKey(file);
}

std::string computerIdentity() {
    const std::string disk = diskIdentity();
    if (disk.empty()) return {};
    return computerIdentity(disk, identityKey(userDataFolder()));
}

std::string diskIdentity(const fs::path& root) {
    const std::string device = rootDevice(root);
    if (!device.empty() && device.rfind("0:", 0) != 0) {  // major 0: no disk (overlay, tmpfs, NFS)
        const fs::path disk = diskDirectory(root, device);
        if (!disk.empty()) {
            std::string model = firstLine(disk / "device" / "model");
            std::string serial = firstLine(disk / "device" / "serial");
            const std::string diskDevice = firstLine(disk / "dev");
            if (model.empty()) model = udevValue(root, diskDevice, "ID_MODEL");
            if (serial.empty()) serial = udevValue(root, diskDevice, "ID_SERIAL_SHORT");
            if (!model.empty() || !serial.empty()) return model + serial;
        }
    }
    return machineId(root);
}

}  // namespace sanguo
