#include "server/protected_ini.h"

#include <algorithm>
#include <vector>

#include "protocol/fields.h"

namespace sanguo {
namespace {

struct Line {
    size_t begin;  // first byte of the line
    size_t end;    // one past its last byte, before the CR LF
    size_t next;   // first byte of the following line
};

// Calls f(line) for each line of the text until f returns false.
template <class F>
void forEachLine(std::string_view text, F&& f) {
    size_t at = 0;
    while (at < text.size()) {
        size_t crlf = text.find("\r\n", at);
        Line line = crlf == std::string_view::npos ? Line{at, text.size(), text.size()} : Line{at, crlf, crlf + 2};
        if (!f(line)) return;
        at = line.next;
    }
}


// Upper case of the ASCII letters; the second byte of a GBK character is left alone.
std::string upperCase(std::string_view s) {
    std::string out(s);
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 0x81 && c <= 0xFE) {
            ++i;
        } else if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

bool isHeaderOf(std::string_view line, std::string_view upperHeader) {
    return line.size() == upperHeader.size() && upperCase(line) == upperHeader;
}

bool endsSection(std::string_view line) {
    std::string_view t = trimSpaces(line);
    return !t.empty() && t.front() == '[' && t.back() == ']';
}

// Splits "key=value": false unless the line holds exactly one "=".
bool splitPair(std::string_view line, std::string_view& key, std::string_view& value) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos || line.find('=', eq + 1) != std::string_view::npos) return false;
    key = trimSpaces(line.substr(0, eq));
    value = line.substr(eq + 1);
    return true;
}

std::string headerOf(std::string_view section) { return "[" + std::string(section) + "]"; }

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Walks the lines of the first section named `section`, calling f(line) for each
// until f returns false. Returns false when the section is not in the text.
template <class F>
bool forEachSectionLine(std::string_view text, std::string_view section, F&& f) {
    std::string upperHeader = upperCase(headerOf(section));
    bool found = false;
    forEachLine(text, [&](const Line& line) {
        if (!found) {
            found = isHeaderOf(text.substr(line.begin, line.end - line.begin), upperHeader);
            return true;
        }
        return f(line);
    });
    return found;
}

}  // namespace

std::string iniRead(std::string_view text, std::string_view section, std::string_view key,
                    std::string_view fallback) {
    std::string result(fallback);
    forEachSectionLine(text, section, [&](const Line& line) {
        std::string_view s = text.substr(line.begin, line.end - line.begin);
        if (endsSection(s)) return false;
        std::string_view k, v;
        if (splitPair(s, k, v) && k == key) {
            result.assign(v);
            return false;
        }
        return true;
    });
    return result;
}

bool iniWrite(std::string& text, std::string_view section, std::string_view key, std::string_view value) {
    if (trimSpaces(section).empty() || trimSpaces(key).empty() || trimSpaces(value).empty()) return false;
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) return false;

    std::string newLine = std::string(key) + "=" + std::string(value) + "\r\n";
    size_t removeFrom = std::string::npos, removeTo = 0;
    size_t insertAt = text.size();
    bool found = forEachSectionLine(text, section, [&](const Line& line) {
        const std::string_view s = std::string_view(text).substr(line.begin, line.end - line.begin);
        if (endsSection(s)) {
            insertAt = line.begin;
            return false;
        }
        // The line of this key: its first "="-separated part, trimmed, is the key.
        if (trimSpaces(s.substr(0, s.find('='))) == key) {
            removeFrom = line.begin;
            removeTo = line.next;
            return false;
        }
        return true;
    });
    // A last line without its CR LF gets one before anything goes after it.
    auto endLastLine = [&] {
        if (!text.empty() && (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)) text += "\r\n";
    };
    if (!found) {
        endLastLine();
        text += headerOf(section) + "\r\n" + newLine;
    } else if (removeFrom != std::string::npos) {
        text.replace(removeFrom, removeTo - removeFrom, newLine);
    } else if (insertAt == text.size()) {
        endLastLine();
        text += newLine;
    } else {
        text.insert(insertAt, newLine);
    }
    return true;
}

void forEachIniValue(std::string_view text, std::string_view section,
                     const std::function<void(std::string_view key, std::string_view value)>& f) {
    forEachSectionLine(text, section, [&](const Line& line) {
        std::string_view s = text.substr(line.begin, line.end - line.begin);
        if (endsSection(s)) return false;
        std::string_view k, v;
        if (splitPair(s, k, v)) f(k, v);
        return true;
    });
}

IniSection::IniSection(std::string_view text, std::string_view section) {
    values_.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
    forEachIniValue(text, section, [&](std::string_view k, std::string_view v) { values_.try_emplace(k, v); });
}

std::string_view IniSection::value(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

std::string readProtectedIni(ProtectedFiles& files, const std::string& path, std::string_view password,
                             std::string_view section, std::string_view key, std::string_view fallback) {
    ProtectedFiles::Read file = files.read(path, password);
    if (file.status == ProtectedFiles::Status::Missing || file.status == ProtectedFiles::Status::Unreadable)
        return {};
    return iniRead(file.text, section, key, fallback);
}

bool writeProtectedIni(ProtectedFiles& files, const std::string& path, std::string_view password,
                       std::string_view section, std::string_view key, std::string_view value) {
    if (trimSpaces(path).empty()) return false;
    ProtectedFiles::Read file = files.read(path, password);
    if (file.status == ProtectedFiles::Status::Unreadable) return false;
    std::string text = std::move(file.text);
    if (!iniWrite(text, section, key, value)) return false;
    return files.write(path, password, text);
}

}  // namespace sanguo
