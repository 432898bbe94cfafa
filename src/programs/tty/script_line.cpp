/*
 * Turns the text of one script line into a ScriptAction and touches no state outside it. Line
 * breaks are cut off first; then the first word picks a verb with an argument, or the whole line
 * is looked up as a fixed word and last as a key name. A line that fits none of these comes back
 * as invalid with error filled in, so the caller can report it and go on.
 */
#include "programs/tty/script_line.h"

#include <array>

#include "programs/tty/terminal_keys.h"

namespace sanguo::tty {

namespace {

std::string_view trimmedEnd(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

ScriptAction parseScriptLine(std::string_view line) {
    line = trimmedEnd(line);
    ScriptAction a;
    // word loses the blanks at both ends, while line keeps them: "type" needs the trailing ones.
    const std::string_view word = trimmed(line);
    if (word.empty() || word.front() == '#') return a;

    // "type TEXT" keeps TEXT exactly as written after the one space.
    const std::size_t start = line.find_first_not_of(" \t");
    // start is a real position here, since a non-empty word proves that the line holds more than
    // blanks.
    const std::string_view body = line.substr(start);
    const std::size_t space = body.find(' ');
    const std::string_view verb = body.substr(0, space);
    // Without the npos test, npos + 1 would wrap to 0 and rest would be the whole body again.
    const std::string_view rest = space == std::string_view::npos ? std::string_view() : body.substr(space + 1);

    if (verb == "type") {
        // A bare "type" is valid and answers with an empty text; "type  a " gives " a ".
        a.kind = ScriptAction::type;
        a.text = std::string(rest);
        return a;
    }
    if (verb == "menu" || verb == "wait") {
        a.text = std::string(trimmed(rest));
        if (a.text.empty()) {
            a.kind = ScriptAction::invalid;
            a.error = std::string(verb) + " needs a text";
            return a;
        }
        a.kind = verb == "menu" ? ScriptAction::menu : ScriptAction::wait;
        return a;
    }
    if (verb == "sleep") {
        const std::string_view number = trimmed(rest);
        int ms = 0;
        bool digits = !number.empty() && number.size() <= 7;
        for (char c : number) {
            // "250" builds up as 2, 25, 250; a sign, a point or an inner blank makes the number
            // invalid.
            if (c < '0' || c > '9') digits = false;
            else ms = ms * 10 + (c - '0');
        }
        if (!digits) {
            a.kind = ScriptAction::invalid;
            a.error = "sleep needs a number of milliseconds";
            return a;
        }
        a.kind = ScriptAction::sleep;
        a.milliseconds = ms;
        return a;
    }
    static constexpr std::array<std::pair<std::string_view, ScriptAction::Kind>, 7> words = {{
        {"ok", ScriptAction::ok}, {"cancel", ScriptAction::cancel}, {"yes", ScriptAction::yes},
        {"no", ScriptAction::no}, {"quit", ScriptAction::quit}, {"?", ScriptAction::help},
        {"help", ScriptAction::help},
    }};
    // The whole trimmed line is compared, so "ok now" does not count as "ok".
    for (const auto& [name, kind] : words) {
        if (word == name) {
            a.kind = kind;
            return a;
        }
    }
    if (auto key = parseKeyName(word)) {
        a.kind = ScriptAction::press;
        a.key = *key;
        return a;
    }
    a.kind = ScriptAction::invalid;
    a.error = "not understood: " + std::string(word);
    return a;
}

}  // namespace sanguo::tty
