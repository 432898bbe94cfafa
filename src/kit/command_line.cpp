#include "kit/command_line.h"

#include <charconv>
#include <cstdio>
#include <utility>

namespace sanguo::kit {

std::string_view gameVersion() { return SANGUO_VERSION; }

CommandLine::CommandLine(std::string program, std::string usage)
    : program_(std::move(program)), usage_(std::move(usage)) {}

CommandLine& CommandLine::flag(std::string name, std::function<void()> set) {
    options_.push_back(Option{std::move(name), Kind::flag, std::move(set), {}});
    return *this;
}

CommandLine& CommandLine::flag(std::string name, bool& target) {
    return flag(std::move(name), [&target] { target = true; });
}

CommandLine& CommandLine::option(std::string name, Take take) {
    options_.push_back(Option{std::move(name), Kind::value, {}, std::move(take)});
    return *this;
}

CommandLine& CommandLine::optionalValue(std::string name, std::function<void()> alone, Take take) {
    options_.push_back(Option{std::move(name), Kind::optionalValue, std::move(alone), std::move(take)});
    return *this;
}

const CommandLine::Option* CommandLine::find(std::string_view name) const {
    for (const Option& o : options_)
        if (o.name == name) return &o;
    return nullptr;
}

CommandLine::Outcome CommandLine::read(const std::vector<std::string>& arguments) const {
    Outcome outcome;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> value;
        if (const size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        if ((name == "--help" || name == "-h") && !value) {
            outcome.help = true;
            continue;
        }
        if (name == "--version" && !value) {
            outcome.version = true;
            continue;
        }
        const Option* o = find(name);
        if (!o) {
            outcome.error = "unknown option " + arguments[i];
            return outcome;
        }
        std::string wrong;
        switch (o->kind) {
            case Kind::flag:
                if (value) {
                    outcome.error = name + " takes no value";
                    return outcome;
                }
                o->alone();
                break;
            case Kind::optionalValue:
                if (value)
                    wrong = o->take(*value);
                else
                    o->alone();
                break;
            case Kind::value:
                if (!value) {
                    if (i + 1 >= arguments.size()) {
                        outcome.error = name + " needs a value";
                        return outcome;
                    }
                    value = arguments[++i];
                }
                wrong = o->take(*value);
                break;
        }
        if (!wrong.empty()) {
            outcome.error = std::move(wrong);
            return outcome;
        }
    }
    return outcome;
}

std::optional<int> CommandLine::parse(const std::vector<std::string>& arguments) const {
    const Outcome outcome = read(arguments);
    if (!outcome.error.empty()) {
        std::fprintf(stderr, "%s: %s\n(see %s --help)\n", program_.c_str(), outcome.error.c_str(), program_.c_str());
        return kUsageError;
    }
    if (outcome.help) {
        std::fputs(usage_.c_str(), stdout);
        return 0;
    }
    if (outcome.version) {
        std::printf("%s %.*s\n", program_.c_str(), static_cast<int>(gameVersion().size()), gameVersion().data());
        return 0;
    }
    return std::nullopt;
}

std::optional<int> CommandLine::parse(int argc, char** argv) const {
    return parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}

namespace {

template <class T>
bool readAll(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    T v{};
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end || text.empty()) return false;
    out = v;
    return true;
}

}  // namespace

bool readWhole(const std::string& text, int& out) { return readAll(text, out); }
bool readWhole(const std::string& text, std::uint32_t& out) { return readAll(text, out); }
bool readWhole(const std::string& text, std::uint64_t& out) { return readAll(text, out); }
bool readNumber(const std::string& text, double& out) { return readAll(text, out); }

CommandLine::Take wholeFromTo(int& target, int min, int max, std::string what) {
    return [&target, min, max, what = std::move(what)](const std::string& value) -> std::string {
        int v = 0;
        if (readWhole(value, v) && v >= min && v <= max) {
            target = v;
            return {};
        }
        return what + " must be a number from " + std::to_string(min) + " to " + std::to_string(max) + ", not \"" +
               value + "\"";
    };
}

}  // namespace sanguo::kit
