/*
 * Tests INI text, the settings files in a player's folder, the sound levels kept there, and the
 * identity of a computer. Tests that need files get a temporary folder, used either as the place
 * of the player's folder or as the root of a small file system with its own etc, proc, sys and
 * run. A new IniSettings on the same folder shows what has reached the disk, apart from what an
 * earlier object may hold in memory. The disk tests build on one another within one root, so their
 * steps must keep their order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>

#include "audio/sound_levels.h"
#include "platform/disk_identity.h"
#include "platform/ini_settings.h"

namespace sanguo {
namespace {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp replaces the X's in place, so it needs a writable string of its own.
        std::string pattern = (fs::temp_directory_path() / "sanguo-tty-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        // The overload with an error code reports a failed removal there instead of throwing out
        // of the destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    void write(const fs::path& relative, const std::string& text) const {
        // An ofstream creates no folders, so the parents come first. An existing file is replaced
        // whole, which lets the disk test swap mountinfo between its parts.
        fs::create_directories((path / relative).parent_path());
        std::ofstream(path / relative, std::ios::binary) << text;
    }
};

TEST(IniText, ReadsAndSetsOneKeyKeepingEveryOtherLine) {
    // The key server stands in two sections, once as SERVER with blanks around the sign, so a
    // lookup must respect sections yet ignore case and spacing.
    const std::string text = "; the player's file\r\n[Other]\r\nserver=elsewhere\r\n[sanguo]\r\nSERVER = old\r\n"
                             "colour=red\r\n\r\n[last]\r\nx=1\r\n";
    EXPECT_EQ(iniValue(text, "sanguo", "server"), "old");
    EXPECT_EQ(iniValue(text, "SANGUO", "colour"), "red");
    EXPECT_EQ(iniValue(text, "other", "server"), "elsewhere");
    // x exists only under [last]; the search has to stop where [sanguo] ends.
    EXPECT_FALSE(iniValue(text, "sanguo", "x"));
    EXPECT_FALSE(iniValue("", "sanguo", "server"));

    struct Case {
        std::string before;
        std::string after;
    };
    for (const Case& c : {
             Case{text, "; the player's file\r\n[Other]\r\nserver=elsewhere\r\n[sanguo]\r\nserver=10.0.0.2\r\n"
                        "colour=red\r\n\r\n[last]\r\nx=1\r\n"},
             Case{"", "[sanguo]\nserver=10.0.0.2\n"},
             Case{"[sanguo]\ncolour=red\n\n[last]\nx=1", "[sanguo]\ncolour=red\nserver=10.0.0.2\n\n[last]\nx=1"},
             Case{"[last]\nx=1", "[last]\nx=1\n[sanguo]\nserver=10.0.0.2\n"},
         }) {
        EXPECT_EQ(withIniValue(c.before, "sanguo", "server", "10.0.0.2"), c.after) << c.before;
    }
}

TEST(IniSettings, ConfigIniKeepsTheAddressAndSettingsIniReplacesTheConstants) {
    TempDir dir;
    IniSettings settings(dir.path / "player");
    // The player folder has not been made by the test, and a missing value reads as empty text
    // rather than as a failure.
    EXPECT_EQ(settings.read("sanguo", "server"), "");
    settings.write("sanguo", "server", "[::1]:19821");
    settings.write("sanguo", "server", "battle.example.org");
    // A fresh object reads the file, which proves that the second write replaced the first on
    // disk.
    EXPECT_EQ(IniSettings(dir.path / "player").read("sanguo", "server"), "battle.example.org");

    const ClientConstants defaults;
    EXPECT_EQ(settings.constants().recommendedServersPage, defaults.recommendedServersPage);
    // Written after constants() has already answered with the defaults, so the next call must read
    // the file again instead of returning a remembered result.
    dir.write("player/settings.ini",
              "[links]\nrecommendedServers=http://127.0.0.1:8080/list.html\n[score]\ncodeA=77\ncodeB=x\n");
    const ClientConstants c = settings.constants();
    EXPECT_EQ(c.recommendedServersPage, "http://127.0.0.1:8080/list.html");
    EXPECT_EQ(c.scoreCodeA, 77);
    EXPECT_EQ(c.scoreCodeB, defaults.scoreCodeB);  // not a number: the default stays
    EXPECT_EQ(c.homePage, defaults.homePage);
}

// A practice battlefield is offered instead of the last one, which config.ini keeps.
TEST(IniSettings, AnOfferedServerLeavesTheLastOneInConfigIni) {
    TempDir dir;
    IniSettings(dir.path / "player").write("sanguo", "server", "battle.example.org");
    IniSettings practice(dir.path / "player", "127.0.0.1:40000");
    EXPECT_EQ(practice.read("sanguo", "server"), "127.0.0.1:40000");
    // The offered address answers for its section and key in any letter case, as a lookup in the
    // file does.
    EXPECT_EQ(practice.read("SANGUO", "Server"), "127.0.0.1:40000");
    // Changes only what this object offers; the check on a new object below still finds
    // battle.example.org.
    practice.write("sanguo", "server", "127.0.0.1:40001");
    EXPECT_EQ(practice.read("sanguo", "server"), "127.0.0.1:40001");
    // Only the server key is held back from the file; other keys are written through.
    practice.write("sanguo", "other", "kept");
    EXPECT_EQ(IniSettings(dir.path / "player").read("sanguo", "server"), "battle.example.org");
    EXPECT_EQ(IniSettings(dir.path / "player").read("sanguo", "other"), "kept");
}

// A value ends where its comment begins: a ';' or '#' at its start or after a blank.
TEST(IniText, AValueIsWhatStandsBeforeItsComment) {
    struct Case {
        const char* line;
        const char* value;
    };
    // In "page#top" no blank precedes the '#', so it belongs to the value. "a;b ; c" is cut at the
    // second ';' and loses the blank before it, leaving "a;b".
    for (const Case& c : {
             Case{"appended=1 ; the game speaks the lines added", "1"},
             Case{"appended=0\t# off", "0"},
             Case{"appended = 1", "1"},
             Case{"appended=;nothing", ""},
             Case{"appended=http://127.0.0.1/page#top", "http://127.0.0.1/page#top"},
             Case{"appended=a;b ; c", "a;b"},
         }) {
        EXPECT_EQ(iniValue(std::string("[speech]\n") + c.line + "\n", "speech", "appended"), c.value) << c.line;
    }
}

// The player's levels and F8 go to settings.ini, beside config.ini, and come
// back in the next run; config.ini keeps only its own.
TEST(IniSettings, ThePlayersLevelsAreKeptInSettingsIniForTheNextRun) {
    TempDir dir;
    dir.write("player/settings.ini", "; the player's\n[links]\nhome=http://127.0.0.1/\n");
    // The numbers all differ, so two levels stored under each other's key would show, and the
    // negative rate checks that the sign survives.
    SoundLevels chosen;
    chosen.effects = 40;
    chosen.music = 55;
    chosen.musicSaved = true;
    chosen.muted = true;
    chosen.voice = 70;
    chosen.rate = -30;
    chosen.voiceIndex = 4;
    {
        // This object is gone before the next one is made, so the levels can come back only
        // through the file.
        IniSettings settings(dir.path / "player");
        writeSoundLevels(settings, chosen);
        settings.writePlayerSetting("speech", "everything", "1");
    }
    IniSettings next(dir.path / "player");
    const SoundLevels back = readSoundLevels(next);
    EXPECT_EQ(std::tie(back.effects, back.music, back.musicSaved, back.muted, back.voice, back.rate, back.voiceIndex),
              std::tie(chosen.effects, chosen.music, chosen.musicSaved, chosen.muted, chosen.voice, chosen.rate,
                       chosen.voiceIndex));
    EXPECT_EQ(next.readPlayerSetting("speech", "everything"), "1");
    EXPECT_EQ(next.constants().homePage, "http://127.0.0.1/");  // the rest of the file stays
    // read looks in config.ini, where the levels must not appear.
    EXPECT_EQ(next.read("sound", "effects"), "");
    // A file without them gives the defaults.
    IniSettings nobody(dir.path / "nobody");
    const SoundLevels defaults = readSoundLevels(nobody);
    EXPECT_EQ(defaults.effects, 100);
    EXPECT_FALSE(defaults.musicSaved);
}

TEST(DiskIdentity, ModelAndSerialOfTheDiskUnderRootElseTheMachineId) {
    TempDir dir;
    const fs::path& root = dir.path;
    // Present through all the parts below, so a disk that is not found shows up as this text
    // instead of an empty one.
    dir.write("etc/machine-id", "0123456789abcdef\n");
    // "/" on a partition of an NVMe disk that tells its model and serial itself.
    dir.write("proc/self/mountinfo", "22 1 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n");
    // The blanks padding the model and serial are trimmed, then the two are joined with nothing
    // between them.
    dir.write("sys/devices/pci/nvme/nvme0n1/device/model", "Fast Disk 1TB          \n");
    dir.write("sys/devices/pci/nvme/nvme0n1/device/serial", "  S4EWNX0R123456\n");
    dir.write("sys/devices/pci/nvme/nvme0n1/dev", "259:0\n");
    dir.write("sys/devices/pci/nvme/nvme0n1/nvme0n1p2/partition", "2\n");
    fs::create_directories(root / "sys/dev/block");
    // The third field of mountinfo, 259:2, names this link. It leads to the partition's folder,
    // while model and serial belong to the disk's folder above it. The target is relative to the
    // folder holding the link.
    fs::create_symlink("../../devices/pci/nvme/nvme0n1/nvme0n1p2", root / "sys/dev/block/259:2");
    EXPECT_EQ(diskIdentity(root), "Fast Disk 1TBS4EWNX0R123456");

    // A SATA disk under LVM whose serial only udev knows.
    dir.write("proc/self/mountinfo", "22 1 254:0 / / rw - ext4 /dev/mapper/vg-root rw\n");
    // The mapped device has no model of its own; its slaves folder names the partition beneath it,
    // sda3, whose parent is the disk.
    dir.write("sys/devices/virtual/block/dm-0/dev", "254:0\n");
    dir.write("sys/devices/ata/sda/device/model", "SATA SSD\n");
    dir.write("sys/devices/ata/sda/dev", "8:0\n");
    dir.write("sys/devices/ata/sda/sda3/partition", "3\n");
    fs::create_directories(root / "sys/devices/virtual/block/dm-0/slaves");
    fs::create_symlink("../../../../ata/sda/sda3", root / "sys/devices/virtual/block/dm-0/slaves/sda3");
    fs::create_symlink("../../devices/virtual/block/dm-0", root / "sys/dev/block/254:0");
    // Named after the whole disk's number, 8:0, not the partition's. The serial is the value of
    // ID_SERIAL_SHORT, 77AB, and not the 77 in the link name.
    dir.write("run/udev/data/b8:0", "S:disk/by-id/ata-SATA_SSD_77\nE:ID_SERIAL_SHORT=77AB\n");
    EXPECT_EQ(diskIdentity(root), "SATA SSD77AB");

    // Btrfs shows an anonymous device; its mount source names the partition.
    dir.write("proc/self/mountinfo", "22 1 0:31 /@ / rw - btrfs /dev/nvme0n1p2 rw\n");
    // No link exists for 0:31, so the name in the mount source leads to 259:2 and from there to
    // the links of the first part.
    dir.write("sys/class/block/nvme0n1p2/dev", "259:2\n");
    EXPECT_EQ(diskIdentity(root), "Fast Disk 1TBS4EWNX0R123456");

    // An overlay (a container): the disk tells nothing.
    dir.write("proc/self/mountinfo", "500 400 0:52 / / rw - overlay overlay rw\n");
    EXPECT_EQ(diskIdentity(root), "0123456789abcdef");
}

TEST(ComputerIdentity, AKeyedHashOfOneLengthWithNothingOfTheDiskInIt) {
    const std::string key = "3d1219c7c4c5404aaa1f6d2a48adfda4";
    // The first two differ only in letter case and must still give different results; the
    // one-letter and 300-letter texts check that the length stays fixed.
    const std::string texts[] = {"Fast Disk 1TBS4EWNX0R123456", "fast disk 1tbs4ewnx0r123456", "SATA SSD77AB",
                                 "0123456789abcdef", "x", std::string(300, 'a'), "三星硬盘 SN 00ab"};
    std::set<std::string> seen;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::string id = computerIdentity(text, key);
        EXPECT_EQ(id, computerIdentity(text, key));
        EXPECT_EQ(id.size(), kComputerIdentityLength);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
        if (text.size() >= 8) {
            // Slides a window of eight bytes over the text: 16 bytes give nine pieces, none of
            // which may appear in the result. Shorter texts have no such piece.
            for (std::size_t at = 0; at + 8 <= text.size(); ++at) {
                EXPECT_EQ(id.find(text.substr(at, 8)), std::string::npos) << id;
            }
        }
        EXPECT_NE(computerIdentity(text, key + "0"), id) << "another key, another text";
        seen.insert(id);
    }
    // The set drops duplicates, so equal sizes mean that no two texts share a result.
    EXPECT_EQ(seen.size(), std::size(texts));
    EXPECT_EQ(computerIdentity("", key), "") << "a computer that tells nothing still sends nothing";

    // This computer: the same text at every login.
    const std::string here = computerIdentity();
    EXPECT_EQ(computerIdentity(), here);
    // An empty result is accepted only when the disk identity of this computer is empty too.
    EXPECT_TRUE(here.size() == kComputerIdentityLength || (here.empty() && diskIdentity().empty()));
}

TEST(ComputerIdentity, TheKeyIsTheMachineIdElseARandomOneKeptOnce) {
    TempDir dir;
    const fs::path keys = dir.path / "keys";
    dir.write("with/etc/machine-id", "0123456789abcdef\n");
    // The line break of the file is not part of the key, and the next check shows that no key file
    // is made in this case.
    EXPECT_EQ(identityKey(keys, dir.path / "with"), "0123456789abcdef");
    EXPECT_FALSE(fs::exists(keys / "identity.key"));

    fs::create_directories(dir.path / "without");
    // This root has no machine-id, so a key of 64 hex digits is made and stored, along with its
    // folder.
    const std::string kept = identityKey(keys, dir.path / "without");
    EXPECT_EQ(kept.size(), 64u);
    EXPECT_EQ(kept.find_first_not_of("0123456789abcdef"), std::string::npos) << kept;
    // Masked to all permission bits and compared exactly: the owner may read and write, and nobody
    // else has access.
    EXPECT_EQ(fs::status(keys / "identity.key").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(identityKey(keys, dir.path / "without"), kept);
    // Same root but another key folder: the key is random, not derived from the root.
    EXPECT_NE(identityKey(dir.path / "elsewhere", dir.path / "without"), kept);
}

}  // namespace
}  // namespace sanguo
