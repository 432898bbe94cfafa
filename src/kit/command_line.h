#pragma once
// Every program's command line, read one way: an option is written
// "--name value" or "--name=value", a flag "--name", "--help" or "-h" prints
// the usage, "--version" the game's version. A program declares its options with what each does with its value;
// a value refused says why, and the program stops with status 2.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sanguo::kit {

inline constexpr int kUsageError = 2;

// The game's version, as every program's --version gives it.
std::string_view gameVersion();

class CommandLine {
public:
    // Takes an option's value; returns what is wrong with it, or empty when it is good.
    using Take = std::function<std::string(const std::string& value)>;

    CommandLine(std::string program, std::string usage);

    // "--name": present or not.
    CommandLine& flag(std::string name, std::function<void()> set);
    CommandLine& flag(std::string name, bool& target);
    // "--name VALUE" or "--name=VALUE".
    CommandLine& option(std::string name, Take take);
    // "--name" alone, or "--name=VALUE" (never a value in the next argument).
    CommandLine& optionalValue(std::string name, std::function<void()> alone, Take take);

    // What the command line asks for.
    struct Outcome {
        bool help = false;
        bool version = false;
        std::string error;  // empty when every option was good
    };
    // Reads the arguments (without the program's name).
    Outcome read(const std::vector<std::string>& arguments) const;
    // Reads them, prints the usage for --help or the error for a bad option:
    // nullopt to go on, else the status to exit with.
    std::optional<int> parse(const std::vector<std::string>& arguments) const;
    std::optional<int> parse(int argc, char** argv) const;

    const std::string& usage() const { return usage_; }

private:
    enum class Kind { flag, value, optionalValue };
    struct Option {
        std::string name;
        Kind kind;
        std::function<void()> alone;
        Take take;
    };
    const Option* find(std::string_view name) const;

    std::string program_;
    std::string usage_;
    std::vector<Option> options_;
};

// Readers of the usual values, for a Take. Each accepts the whole text or
// nothing (no sign where none is allowed, no spaces, no trailing characters).
bool readWhole(const std::string& text, int& out);
bool readWhole(const std::string& text, std::uint32_t& out);
bool readWhole(const std::string& text, std::uint64_t& out);
bool readNumber(const std::string& text, double& out);

// A Take for a whole number from min to max; the error says so in the
// program's words: "<what> must be a number from <min> to <max>, not "<value>"".
CommandLine::Take wholeFromTo(int& target, int min, int max, std::string what);

}  // namespace sanguo::kit
