#include "platform/ini_settings.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/trimmed.h"

namespace sanguo {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        if (nl == std::string_view::npos) {
            out.push_back(text);
            break;
        }
        out.push_back(text.substr(0, nl + 1));
        text.remove_prefix(nl + 1);
    }
    return out;
}

// "[name]" gives the section's name.
std::optional<std::string_view> sectionOf(std::string_view line) {
    line = trimmed(line);
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
    return trimmed(line.substr(1, line.size() - 2));
}

// "key=value" gives the key and the value.
std::optional<std::pair<std::string_view, std::string_view>> entryOf(std::string_view line) {
    line = trimmed(line);
    if (line.empty() || line.front() == ';' || line.front() == '#') return std::nullopt;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return std::pair{trimmed(line.substr(0, eq)), valueBeforeComment(line.substr(eq + 1))};
}

// Writes the text whole beside the file and renames it over it.
void replaceFile(const std::filesystem::path& file, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::filesystem::path temporary = file.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(text.data(), static_cast<std::streamsize>(text.size())) || !out.flush()) return;
    }
    std::filesystem::rename(temporary, file, ec);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string_view valueBeforeComment(std::string_view value) {
    for (std::size_t i = 0; i < value.size(); ++i) {
        const bool startsComment = value[i] == ';' || value[i] == '#';
        if (startsComment && (i == 0 || value[i - 1] == ' ' || value[i - 1] == '\t')) {
            value = value.substr(0, i);
            break;
        }
    }
    return trimmed(value);
}

std::optional<std::string> iniValue(std::string_view text, std::string_view section, std::string_view key) {
    bool inSection = false;
    for (std::string_view line : lines(text)) {
        if (auto name = sectionOf(line)) {
            inSection = sameName(*name, section);
        } else if (inSection) {
            if (auto entry = entryOf(line); entry && sameName(entry->first, key)) return std::string(entry->second);
        }
    }
    return std::nullopt;
}

std::string withIniValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value) {
    const std::string eol = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    const std::string entry = std::string(key) + "=" + std::string(value) + eol;
    std::string out;
    bool inSection = false, done = false;
    std::size_t sectionEnd = std::string::npos;  // where a new key of the section goes
    for (std::string_view line : lines(text)) {
        if (auto name = sectionOf(line)) {
            inSection = !done && sameName(*name, section);
            out += line;
            if (line.back() != '\n') out += eol;
            if (inSection) sectionEnd = out.size();
            continue;
        }
        if (inSection && !done) {
            if (auto e = entryOf(line); e && sameName(e->first, key)) {
                out += entry;
                done = true;
                continue;
            }
        }
        out += line;
        if (inSection && !trimmed(line).empty()) {
            if (line.back() != '\n') out += eol;
            sectionEnd = out.size();
        }
    }
    if (done) return out;
    if (sectionEnd != std::string::npos) {
        out.insert(sectionEnd, entry);
        return out;
    }
    if (!out.empty() && out.back() != '\n') out += eol;
    out += "[" + std::string(section) + "]" + eol + entry;
    return out;
}

IniSettings::IniSettings(std::filesystem::path directory, std::optional<std::string> offeredServer)
    : directory_(std::move(directory)), offeredServer_(std::move(offeredServer)) {}

namespace {
bool isServerKey(const std::string& section, const std::string& key) {
    return sameName(section, "sanguo") && sameName(key, "server");
}
}  // namespace

std::string IniSettings::read(const std::string& section, const std::string& key) {
    if (offeredServer_ && isServerKey(section, key)) return *offeredServer_;
    return iniValue(readFile(configFile()), section, key).value_or(std::string());
}

void IniSettings::write(const std::string& section, const std::string& key, const std::string& value) {
    if (offeredServer_ && isServerKey(section, key)) {
        offeredServer_ = value;
        return;
    }
    replaceFile(configFile(), withIniValue(readFile(configFile()), section, key, value));
}

std::string IniSettings::readPlayerSetting(const std::string& section, const std::string& key) {
    return iniValue(readFile(settingsFile()), section, key).value_or(std::string());
}

void IniSettings::writePlayerSetting(const std::string& section, const std::string& key, const std::string& value) {
    replaceFile(settingsFile(), withIniValue(readFile(settingsFile()), section, key, value));
}

ClientConstants IniSettings::constants() const {
    ClientConstants c;
    const std::string text = readFile(settingsFile());
    if (text.empty()) return c;
    const struct {
        const char* key;
        std::string* value;
    } links[] = {
        {"recommendedServers", &c.recommendedServersPage},
        {"reportThread", &c.reportThread},
        {"home", &c.homePage},
        {"updates", &c.updatesPage},
        {"discussion", &c.discussionPage},
        {"shop", &c.shopPage},
        {"help", &c.helpPage},
    };
    for (const auto& link : links) {
        if (auto v = iniValue(text, "links", link.key); v && !v->empty()) *link.value = *v;
    }
    const struct {
        const char* key;
        long long* value;
    } numbers[] = {{"codeA", &c.scoreCodeA}, {"codeB", &c.scoreCodeB}};
    for (const auto& n : numbers) {
        if (auto v = iniValue(text, "score", n.key)) {
            char* end = nullptr;
            const long long number = std::strtoll(v->c_str(), &end, 10);
            if (end != v->c_str() && *end == '\0') *n.value = number;
        }
    }
    return c;
}

}  // namespace sanguo
