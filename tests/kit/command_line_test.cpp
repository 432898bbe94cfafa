// Every program's command line is read by the same rules.
#include <gtest/gtest.h>

#include "kit/command_line.h"

using namespace sanguo::kit;

namespace {

struct Read {
    int port = 19820;
    std::string name;
    bool loud = false;
    std::string sounds = "unasked";
    CommandLine line{"prog", "usage\n"};
    Read() {
        line.option("--port", wholeFromTo(port, 1, 65535, "the port"))
            .option("--name",
                    [this](const std::string& v) {
                        name = v;
                        return std::string();
                    })
            .flag("--loud", loud)
            .optionalValue(
                "--sounds", [this] { sounds = "all"; },
                [this](const std::string& v) -> std::string {
                    if (v != "short") return "--sounds takes no value, or =short";
                    sounds = v;
                    return {};
                });
    }
};

}  // namespace

TEST(CommandLine, BothFormsFlagsAndOptionalValues) {
    Read r;
    const CommandLine::Outcome o = r.line.read({"--port=2000", "--name", "张飞=翼德", "--loud", "--sounds=short"});
    EXPECT_EQ(o.error, "");
    EXPECT_FALSE(o.help);
    EXPECT_EQ(r.port, 2000);
    EXPECT_EQ(r.name, "张飞=翼德");  // a value may hold "=" when given apart
    EXPECT_TRUE(r.loud);
    EXPECT_EQ(r.sounds, "short");

    Read alone;
    EXPECT_EQ(alone.line.read({"--sounds", "--name=x"}).error, "");
    EXPECT_EQ(alone.sounds, "all");  // never takes the next argument as its value
    EXPECT_TRUE(alone.line.read({"-h"}).help);
    EXPECT_TRUE(alone.line.read({"--version"}).version);
    EXPECT_EQ(alone.line.read({"--version=2"}).error, "unknown option --version=2");
}

TEST(CommandLine, WhatIsRefusedSaysWhy) {
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--port", "abc"}, "the port must be a number from 1 to 65535, not \"abc\""},
        {{"--port", "0"}, "the port must be a number from 1 to 65535, not \"0\""},
        {{"--port=70000"}, "the port must be a number from 1 to 65535, not \"70000\""},
        {{"--port", " 5"}, "the port must be a number from 1 to 65535, not \" 5\""},
        {{"--port"}, "--port needs a value"},
        {{"--loud=yes"}, "--loud takes no value"},
        {{"--sounds=long"}, "--sounds takes no value, or =short"},
        {{"--fast"}, "unknown option --fast"},
        {{"loud"}, "unknown option loud"},
    };
    for (const auto& c : cases) {
        Read r;
        EXPECT_EQ(r.line.read(c.args).error, c.error) << c.args.front();
        EXPECT_EQ(r.port, 19820) << "a refused value changes nothing";
    }
    Read r;
    EXPECT_EQ(r.line.parse({"--port", "x"}), kUsageError);
    EXPECT_EQ(r.line.parse({"--help"}), 0);
    EXPECT_EQ(r.line.parse({"--port", "7"}), std::nullopt);
}

TEST(CommandLine, ReadersTakeTheWholeTextOrNothing) {
    std::uint32_t seed = 9;
    EXPECT_TRUE(readWhole("4294967295", seed));
    EXPECT_EQ(seed, 4294967295u);
    for (const char* bad : {"4294967296", "-1", "", "7x", "+7"}) EXPECT_FALSE(readWhole(bad, seed)) << bad;
    EXPECT_EQ(seed, 4294967295u);
    double minutes = 0;
    EXPECT_TRUE(readNumber("0.5", minutes));
    EXPECT_DOUBLE_EQ(minutes, 0.5);
    EXPECT_FALSE(readNumber("0.5m", minutes));
}
