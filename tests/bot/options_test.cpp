// sanguo-bot's command line.
#include <gtest/gtest.h>

#include "programs/bots/bot_options.h"

using namespace sanguo;

TEST(BotOptions, GoodLinesAndRefusedOnes) {
    // Values are accepted both as a separate word and after an equals sign, as in --count=98.
    const BotOptionsResult good = parseBotOptions(
        {"--server", "10.0.0.2:19821", "--count=98", "--name", "bot", "--seed", "7", "--challenge", "--minutes", "0.5"});
    ASSERT_EQ(good.error, "");
    EXPECT_EQ(good.options.server, "10.0.0.2:19821");
    EXPECT_EQ(good.options.count, 98);
    EXPECT_EQ(good.options.prefix, "bot");
    EXPECT_EQ(good.options.seed, 7u);
    EXPECT_TRUE(good.options.challenge);
    EXPECT_DOUBLE_EQ(good.options.minutes, 0.5);

    struct Case {
        std::vector<std::string> line;
        std::string error;
    };
    // Each line is expected to give exactly one message. In the last, "bots" and "100" are fine
    // alone but not together: 4 bytes, 3 digits and the 4-byte mark make 11, one above the limit
    // of 10.
    const Case refused[] = {
        {{}, "--server is needed"},
        {{"--server"}, "--server needs a value"},
        {{"--server", "h", "--count", "0"}, "--count must be a number from 1 to 999"},
        {{"--server", "h", "--count", "5x"}, "--count must be a number from 1 to 999"},
        {{"--server", "h", "--minutes", "-1"}, "--minutes must be a number above 0"},
        {{"--server", "h", "--seed", "x"}, "--seed must be a number from 0 to 4294967295"},
        {{"--server", "h", "--fast"}, "unknown option --fast"},
        {{"--server", "h", "--name", "bots", "--count", "100"},
         "--name bots with --count 100 makes nicknames a new game refuses (2 to 10 bytes with the mark 人机, no \"_\")"},
    };
    // The word count printed on failure helps to tell which line failed.
    for (const Case& c : refused) EXPECT_EQ(parseBotOptions(c.line).error, c.error) << c.line.size();
    // Help is recognised without --server, although an empty line is refused for lacking it.
    EXPECT_TRUE(parseBotOptions({"--help"}).options.help);
}
