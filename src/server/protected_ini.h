#pragma once
// The INI reader and writer of the protected backup file.
//
// The text is lines ending in CR LF: section headers "[name]" and lines
// key + "=" + value. The rules, which the server's backup depends on:
//   - a section header is found when the whole line, upper-cased, equals
//     "[" + section + "]" upper-cased (nothing trimmed);
//   - inside the section a line trimmed of spaces that begins with "[" and
//     ends with "]" ends it; a line that does not split at "=" into exactly
//     two parts is skipped; the key is the first part trimmed of spaces,
//     compared exactly; the value is the second part as it stands.
// The routines work on bytes; the backup keeps its texts in GBK.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/protected_file.h"

namespace sanguo {

// The value of key in section within an INI text, or fallback.
std::string iniRead(std::string_view text, std::string_view section, std::string_view key,
                    std::string_view fallback);

// Sets key in section within an INI text: replaces the section's line of that
// key, or adds the line at the end of the section, or adds the section at the
// end of the text. False, text unchanged, when the section, key or value is
// empty after trimming spaces, or when the key or value holds a CR or LF
// (which would break the text into other lines).
bool iniWrite(std::string& text, std::string_view section, std::string_view key, std::string_view value);

// Calls f(key, value) for each key line of the section that iniRead could
// answer from, in the order of the text (the first line of a key is the one read).
void forEachIniValue(std::string_view text, std::string_view section,
                     const std::function<void(std::string_view key, std::string_view value)>& f);

// Every value of one section, for reading many keys from a large text at once.
// value() answers exactly as iniRead would.
class IniSection {
public:
    IniSection(std::string_view text, std::string_view section);
    std::string_view value(std::string_view key, std::string_view fallback) const;

private:
    std::unordered_map<std::string_view, std::string_view> values_;
};

// Reads one value from a protected file: an empty text when the file cannot
// be opened with the password, fallback when the section or key is not there.
std::string readProtectedIni(ProtectedFiles& files, const std::string& path, std::string_view password,
                             std::string_view section, std::string_view key, std::string_view fallback);

// Writes one value into a protected file, creating the file when missing.
// False when an argument is empty after trimming, when the file exists but
// cannot be opened with the password (it is then left untouched), or when
// the file cannot be written.
bool writeProtectedIni(ProtectedFiles& files, const std::string& path, std::string_view password,
                       std::string_view section, std::string_view key, std::string_view value);

}  // namespace sanguo
