// The backup's text: how the registry and the roster are laid out in serverlog.ini, and read back.
#include "server/backup_text.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <optional>

#include "protocol/fields.h"
#include "protocol/gbk.h"
#include "server/protected_ini.h"

namespace sanguo {
namespace {


constexpr int kGeneralsPerBlock = 50;

// The columns of the backup's lines, for the writer and the reader alike: where a field starts
// (1-based) and how wide it is (0: to the end of the line).
struct Column {
    size_t from;
    int width;
};
// One general in a "z" line.
constexpr Column kOwner{1, 6}, kStamina{7, 3}, kTroops{10, 5};
constexpr size_t kBytesPerGeneral = kTroops.from - 1 + kTroops.width;
// A "p" line.
constexpr Column kNickname{1, 10}, kPassword{11, 10}, kGold{21, 8}, kScore{29, 8}, kDiskId{37, 0};
static_assert(kPassword.from == kNickname.from + kNickname.width && kGold.from == kPassword.from + kPassword.width &&
              kScore.from == kGold.from + kGold.width && kDiskId.from == kScore.from + kScore.width);

// Number of "z" keys: one per block of 50 generals.
int blockCount(int generals) { return generals <= 0 ? 0 : (generals - 1) / kGeneralsPerBlock + 1; }


// Converts the non-ASCII texts of a backup between UTF-8 and GBK in one go:
// opening a converter for each text would cost more than all the rest of a
// backup of many players. A text the joint conversion cannot take is
// converted alone, and one that cannot be converted at all goes to `fallback`.
class JointConversion {
public:
    using Convert = std::optional<std::string> (*)(std::string_view);
    using Fallback = std::string (*)(std::string_view);
    JointConversion(Convert convert, Fallback fallback) : convert_(convert), fallback_(fallback) {}

    // Queues a text; take() gives the texts back in the same order.
    void add(std::string_view text) {
        if (!isAscii(text)) pending_.push_back(text);
    }
    void run() {
        std::string joined;
        for (std::string_view text : pending_) {
            joined += text;
            joined += '\n';  // a single byte in both encodings, never part of a GBK character
        }
        results_.clear();
        if (std::optional<std::string> all = convert_(joined)) {
            size_t at = 0;
            for (size_t end; (end = all->find('\n', at)) != std::string::npos; at = end + 1)
                results_.push_back(all->substr(at, end - at));
        }
        if (results_.size() != pending_.size()) {  // a text the batch could not take, or one holding a line break
            results_.clear();
            for (std::string_view text : pending_) {
                std::optional<std::string> one = convert_(text);
                results_.push_back(one ? std::move(*one) : fallback_(text));
            }
        }
    }
    std::string_view take(std::string_view text) { return isAscii(text) ? text : std::string_view(results_[next_++]); }

private:
    Convert convert_;
    Fallback fallback_;
    std::vector<std::string_view> pending_;
    std::vector<std::string> results_;
    size_t next_ = 0;
};

// A text as it goes into the file (already GBK), right-aligned in width bytes,
// with any CR or LF made a space so a text can never start a line of its own.
void appendFileText(std::string& out, std::string_view gbk, int width = 0) {
    if (static_cast<int>(gbk.size()) < width) out.append(static_cast<size_t>(width) - gbk.size(), ' ');
    for (char c : gbk) out.push_back(c == '\r' || c == '\n' ? ' ' : c);
}

// "%<width>d" straight onto the text.
void appendNumber(std::string& out, std::int64_t value, int width = 0) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    int length = static_cast<int>(end - digits);
    if (length < width) out.append(static_cast<size_t>(width - length), ' ');
    out.append(digits, end);
}

// A key made of a letter and a number, without allocating.
struct NumberedKey {
    char text[24];
    size_t length;
    NumberedKey(char letter, std::int64_t number) {
        text[0] = letter;
        length = static_cast<size_t>(std::to_chars(text + 1, text + sizeof text, number).ptr - text);
    }
    std::string_view view() const { return {text, length}; }
};


// Bytes from..from+length-1 (1-based) of a text; bytes beyond its end are simply absent.
std::string_view bytesAt(std::string_view text, size_t from, size_t length) {
    if (from - 1 >= text.size()) return {};
    return text.substr(from - 1, length);
}

// The password hash travels as URL-safe base64: no "=", no line break.
constexpr int kHashEncoding = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

void appendEncodedHash(std::string& out, std::string_view bytes) {
    size_t at = out.size();
    out.resize(at + sodium_base64_ENCODED_LEN(bytes.size(), kHashEncoding));
    sodium_bin2base64(out.data() + at, out.size() - at, reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), kHashEncoding);
    out.pop_back();  // the terminating NUL
}

std::optional<std::string> decodeHash(std::string_view text) {
    std::string bytes(text.size(), '\0');
    size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                          nullptr, &length, &end, kHashEncoding) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

// The values of the backup's section, found in one pass: "player" and the
// numbered keys "z", "p" and "h". The first line of a key counts, as for iniRead.
struct BackupValues {
    std::optional<std::string_view> player;
    std::vector<std::optional<std::string_view>> z, p, h;  // index = the key's number

    explicit BackupValues(std::string_view text) {
        forEachIniValue(text, kBackupSection, [&](std::string_view key, std::string_view value) {
            if (key == "player") {
                if (!player) player = value;
                return;
            }
            if (key.size() < 2 || key.size() > 7 || key[1] == '0') return;
            std::vector<std::optional<std::string_view>>* list =
                key[0] == 'z' ? &z : key[0] == 'p' ? &p : key[0] == 'h' ? &h : nullptr;
            if (!list) return;
            int number = 0;
            auto [end, error] = std::from_chars(key.data() + 1, key.data() + key.size(), number);
            if (error != std::errc() || end != key.data() + key.size() || number > PlayerRegistry::kMaxEntries) return;
            if (list->size() <= static_cast<size_t>(number)) list->resize(static_cast<size_t>(number) + 1);
            if (!(*list)[static_cast<size_t>(number)]) (*list)[static_cast<size_t>(number)] = value;
        });
    }
    // The value of a numbered key, empty when there is none (the restore's default).
    static std::string_view of(const std::vector<std::optional<std::string_view>>& list, int number) {
        return static_cast<size_t>(number) < list.size() ? list[static_cast<size_t>(number)].value_or("") : "";
    }
};

}  // namespace

std::string backupText(const ServerState& state) {
    const auto& roster = state.generalRoster;
    const auto& entries = state.playerRegistry.entries();
    std::string out;
    out.reserve(64 + roster.size() * kBytesPerGeneral + entries.size() * 96);
    out += "[";
    out += kBackupSection;
    out += "]\r\nplayer=";
    appendNumber(out, state.playerRegistry.count());
    out += "\r\n";

    int blocks = blockCount(static_cast<int>(roster.size()));
    for (int k = 1; k <= blocks; ++k) {
        out += NumberedKey('z', k).view();
        out += '=';
        int last = std::min<int>(k * kGeneralsPerBlock, static_cast<int>(roster.size()));
        for (int w = (k - 1) * kGeneralsPerBlock + 1; w <= last; ++w) {
            const GameObject& general = roster[static_cast<size_t>(w - 1)];
            appendNumber(out, general.owner(), kOwner.width);
            appendNumber(out, general.stamina(), kStamina.width);
            appendNumber(out, general.troops(), kTroops.width);
        }
        out += "\r\n";
    }

    // A text GBK cannot hold (no login lets one in) is written as it is.
    JointConversion toFile(toGbk, [](std::string_view text) { return std::string(text); });
    for (const RegistryEntry& entry : entries) {
        if (entry.nickname.empty()) continue;
        toFile.add(entry.nickname);
        toFile.add(entry.diskId);
    }
    toFile.run();

    for (size_t i = 0; i < entries.size(); ++i) {
        const RegistryEntry& entry = entries[i];
        if (entry.nickname.empty()) continue;  // a vacated entry: counted above, never written
        std::int64_t j = static_cast<std::int64_t>(i) + 1;
        out += NumberedKey('p', j).view();
        out += '=';
        appendFileText(out, toFile.take(entry.nickname), kNickname.width);
        out.append(kPassword.width, ' ');  // the password itself is never written; its hash follows in "h"
        appendNumber(out, entry.gold, kGold.width);
        appendNumber(out, entry.score, kScore.width);
        appendFileText(out, toFile.take(entry.diskId), kDiskId.width);
        out += "\r\n";
        if (!entry.password.empty()) {
            out += NumberedKey('h', j).view();
            out += '=';
            appendEncodedHash(out, entry.password);
            out += "\r\n";
        }
    }
    return out;
}

bool readBackupText(ServerState& state, std::string_view text) {
    BackupValues values(text);
    int n = readNumber(values.player.value_or(""));
    if (n <= 0) return false;
    n = std::min(n, PlayerRegistry::kMaxEntries);

    auto& roster = state.generalRoster;
    int generals = static_cast<int>(roster.size());
    for (int k = 1; k <= blockCount(generals); ++k) {
        std::string_view text = BackupValues::of(values.z, k);
        for (int i = 1; i <= kGeneralsPerBlock; ++i) {
            int w = (k - 1) * kGeneralsPerBlock + i;
            if (w > generals) break;
            size_t at = static_cast<size_t>(i - 1) * kBytesPerGeneral;
            auto field = [&](Column c) { return readNumber(bytesAt(text, at + c.from, c.width)); };
            int owner = field(kOwner);
            GameObject& general = roster[static_cast<size_t>(w - 1)];
            const int stamina = field(kStamina);
            // only an entry of this registry can own a general, and only a living one
            general.setOwner(owner > n || stamina <= 0 ? 0 : owner);
            general.setStamina(stamina);
            general.setTroops(field(kTroops));
        }
    }

    struct Fields {
        std::string_view nickname, password, diskId;
    };
    auto fieldsOf = [](std::string_view text) {
        return Fields{trimSpaces(bytesAt(text, kNickname.from, kNickname.width)),
                      trimSpaces(bytesAt(text, kPassword.from, kPassword.width)),
                      text.size() >= kDiskId.from ? text.substr(kDiskId.from - 1) : std::string_view()};
    };
    // Bytes that are not GBK read as "?", as from the network: texts in memory stay valid UTF-8.
    JointConversion toMemory(fromGbk, fromGbkLossy);
    for (int j = 1; j <= n; ++j) {
        std::string_view text = BackupValues::of(values.p, j);
        if (text.empty()) continue;
        Fields f = fieldsOf(text);
        toMemory.add(f.nickname);
        toMemory.add(f.password);
        toMemory.add(f.diskId);
    }
    toMemory.run();

    // Every entry starts blank (offline, mode 0); the named ones get their line.
    std::vector<RegistryEntry> entries;
    entries.reserve(static_cast<size_t>(n));
    for (int j = 1; j <= n; ++j) {
        RegistryEntry& entry = entries.emplace_back();
        std::string_view text = BackupValues::of(values.p, j);
        if (text.empty()) continue;
        Fields f = fieldsOf(text);
        entry.nickname = toMemory.take(f.nickname);
        entry.password = toMemory.take(f.password);
        entry.gold = readNumber(bytesAt(text, kGold.from, kGold.width));
        entry.score = readNumber(bytesAt(text, kScore.from, kScore.width));
        entry.diskId = toMemory.take(f.diskId);
        std::string_view hash = BackupValues::of(values.h, j);
        if (!hash.empty()) {
            // A hash that does not decode stays as it is: it matches no answer,
            // so the account stays locked rather than open.
            entry.password = decodeHash(hash).value_or(std::string(hash));
        }
    }
    state.playerRegistry.replaceAll(std::move(entries));
    state.reindex();

    return true;
}

}  // namespace sanguo
