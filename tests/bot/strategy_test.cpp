// The practice opponents' rules: names, the state file, camp, generals, skills, the relay's clock.
#include <gtest/gtest.h>

#include "battle/effects.h"
#include "battle/round.h"
#include "bot/bot_names.h"
#include "bot/bot_state.h"
#include "bot/relay_meter.h"
#include "bot/strategy.h"
#include "data/roster.h"
#include "data/skill_tables.h"
#include "ports/seeded_random.h"
#include "../fakes/random_ports.h"

using namespace sanguo;
using namespace sanguo::bot;

namespace {

// Maximum troops are given in hundreds and current troops in men, so 10 and 1000 describe a full
// general.
GameObject general(int maxStamina, int stamina, int maxTroops, int troops) {
    GameObject g;
    g.setNumber(1);
    g.setMaxStamina(maxStamina);
    g.setStamina(stamina);
    g.setMaxTroops(maxTroops);
    g.setTroops(troops);
    return g;
}

// Lengths are counted in GBK bytes, where a Chinese character takes two. "练1人机" is 2 + 1 + 4 = 7
// bytes and passes; "练兵" with 1000 is 4 + 4 + 4 = 12 and gives no name.
TEST(BotNames, PrefixNumberAndMarkWithinTheNicknameRules) {
    struct Case {
        std::string prefix;
        int number;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"练", 1, "练1人机"},
        {"练", 98, "练98人机"},
        {"bot", 999, "bot999人机"},   // 10 bytes
        {"bots", 999, std::nullopt},  // 11 bytes
        {"练兵", 1000, std::nullopt},
        {"a_", 1, std::nullopt},      // "_" is refused in a new game
        {"😀", 1, std::nullopt},      // not GBK
    };
    for (const Case& c : cases) EXPECT_EQ(botNickname(c.prefix, c.number), c.name) << c.prefix << c.number;
    EXPECT_TRUE(isBotNickname("练3人机"));
    // The mark counts only at the end of a nickname.
    EXPECT_FALSE(isBotNickname("人机练"));
}

TEST(BotState, PasswordsRoundTripAndBrokenLinesAreSkipped) {
    const BotPasswords kept{{"练1人机", "ab12cd34"}, {"练2人机", "zz99"}};
    EXPECT_EQ(parseBotState(formatBotState(kept)), kept);
    // The carriage return is dropped from the first password, and the last line is read although
    // no newline ends it. Lines with no tab, an empty name or an empty password are passed over
    // without losing those after them.
    EXPECT_EQ(parseBotState("练1人机\tpw1\r\nno tab\n\tpw\nname\t\n练2人机\tpw2"),
              (BotPasswords{{"练1人机", "pw1"}, {"练2人机", "pw2"}}));
}

TEST(BotStrategy, CampStepsInTheirOrder) {
    const GameObject full = general(100, 100, 10, 1000);
    const GameObject hurt = general(100, 70, 10, 1000);
    const GameObject scratched = general(100, 90, 10, 1000);
    const GameObject thin = general(100, 100, 10, 700);
    struct Case {
        const char* name;
        std::vector<GameObject> army;
        int gold, score;
        // For treat and enlist the number is the general's position in the army, counted from 1.
        // For recruit it is 1 with one general or with three, so it is no position. An empty step
        // means nothing to do.
        CampStep step;
    };
    // Cases stand in pairs on either side of a threshold. Enlisting, for example, goes ahead with
    // 40 gold and not with 39, because 20 must remain afterwards.
    const Case cases[] = {
        {"the most wounded first", {scratched, hurt}, 100, 0, {CampStep::treat, 2}},
        {"treatment needs 20", {hurt}, 19, 0, {}},
        {"a scratch is treated only with plenty of gold", {scratched, full, full}, 199, 0, {}},
        {"a scratch with plenty of gold", {scratched, full, full}, 200, 0, {CampStep::treat, 1}},
        {"troops after wounds", {full, thin}, 40, 0, {CampStep::enlist, 2}},
        {"enlisting keeps 20 back", {full, thin}, 39, 0, {}},
        {"recruit with room and 150", {full}, 150, 0, {CampStep::recruit, 1}},
        {"no recruit below 150", {full}, 149, 0, {}},
        {"no room at score 199 with 3", {full, full, full}, 500, 199, {}},
        {"room at score 200 with 3", {full, full, full}, 500, 200, {CampStep::recruit, 1}},
        {"no army, nothing to do", {}, 500, 0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(nextCampStep(c.army, c.gold, c.score), c.step) << c.name;
}

TEST(BotStrategy, TheFittestGeneralGoesOutAndNoneWhenAllAreWorn) {
    struct Case {
        std::vector<GameObject> army;
        // Position counted from 1, or 0 when nobody is fit. Of two generals equally fit the
        // earlier goes, as the first case shows with 80 and 80.
        int chosen;
    };
    const Case cases[] = {
        {{general(100, 50, 1, 0), general(100, 80, 1, 0), general(100, 80, 1, 0)}, 2},
        {{general(100, 39, 1, 0), general(20, 9, 1, 0)}, 0},   // below 40 per cent; below 10 stamina
        {{general(20, 10, 1, 0)}, 1},                          // 10 of 20 is fit
        {{}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(generalToSend(c.army), c.chosen);
    // Fleeing starts below a quarter of maximum stamina: 24 of 100 flees, 25 stays.
    EXPECT_TRUE(shouldFlee(general(100, 24, 1, 0)));
    EXPECT_FALSE(shouldFlee(general(100, 25, 1, 0)));
}

TEST(BotStrategy, TheSkillWorthMostAmongThoseItMayUse) {
    const std::vector<GameObject> roster = buildGeneralRoster();
    const std::vector<GameObject> ordinary = buildSkillTable(), special = buildSpecialSkillTable();
    const SkillTables tables{ordinary, special};
    // Every general of the roster, full and then nearly spent, against his own arrangement.
    int rounds = 0;
    // Takes every fortieth general, starting with the first.
    for (size_t r = 0; r < roster.size(); r += 40) {
        // A copy, so changing stamina and troops leaves the roster as it was.
        GameObject mine = roster[r];
        mine.setStamina(mine.maxStamina());
        mine.setTroops(mine.maxTroops() * 100);
        // Seeding with the roster index gives each general his own arrangement, the same on every
        // run.
        SeededRandom draws(static_cast<std::uint32_t>(r));
        const std::vector<GameObject> offered = arrangeSkills(mine, tables, draws);
        for (int stamina : {mine.maxStamina(), 3}) {
            // Only stamina changes here. The skills offered remain those arranged at full
            // strength, so at 3 stamina some may be out of reach.
            mine.setStamina(stamina);
            SeededRandom choices(7);
            for (int round = 0; round < 20; ++round) {
                const int i = skillToChoose(mine, offered, choices);
                ASSERT_GE(i, 1);
                ASSERT_LE(i, static_cast<int>(offered.size()));
                const GameObject& skill = offered[static_cast<size_t>(i - 1)];
                // The first skill is allowed even when it may not be used, as the answer when
                // nothing else can be.
                EXPECT_TRUE(mayUse(mine, skill) || i == 1) << mine.name() << " " << skill.name();
                ++rounds;
            }
        }
    }
    EXPECT_GT(rounds, 0);

    // With a generator that never draws the one-in-four chance, the best usable skill.
    sanguo::testing::FixedRandom never{4};
    GameObject mine = roster[0];
    mine.setStamina(mine.maxStamina());
    mine.setTroops(mine.maxTroops() * 100);
    SeededRandom draws(3);
    const std::vector<GameObject> offered = arrangeSkills(mine, tables, draws);
    // Holds a position counted from 1, with 0 for none yet, hence the index best - 1. The strict
    // comparison keeps the earlier of two skills with equal points, and skillToChoose must settle
    // ties the same way.
    int best = 0;
    for (size_t i = 0; i < offered.size(); ++i)
        if (mayUse(mine, offered[i]) && (best == 0 || attackPoints(mine, offered[i]) > attackPoints(mine, offered[best - 1])))
            best = static_cast<int>(i) + 1;
    EXPECT_EQ(skillToChoose(mine, offered, never), best);
}

// A sent message names sender and receiver in six-character fields after the "19"; the received
// one lacks the receiver, which is passed as the first argument instead. The meter has to match on
// sender, receiver and the remaining text together.
TEST(RelayMeter, MatchesEachMessageToItsSendAndSkipsOnesDropped) {
    RelayMeter meter;
    meter.sent("19     3     406  17", 1000);
    meter.sent("19     3     4071   5 120", 2000);   // dropped by the server
    meter.sent("19     3     4072  10 300", 3000);
    meter.sent("19     4     306  21", 3500);
    meter.received(4, "19     306  17", 1700);
    // Its text matches the send at 3000, not the dropped one at 2000, so the latency is 1000 and
    // the dropped message adds none.
    meter.received(4, "19     3072  10 300", 4000);
    meter.received(3, "19     406  21", 3600);
    meter.received(5, "19     3072  10 300", 9000);   // sent to another player
    meter.received(4, "19     301", 9000);            // never sent
    // Latencies stand in order of arrival: 1700 - 1000, 4000 - 3000 and 3600 - 3500. The last two
    // receipts match no send and add nothing.
    EXPECT_EQ(meter.latencies(), (std::vector<std::int64_t>{700, 1000, 100}));
    // Percentiles go by size, so the middle of 100, 700 and 1000 is 700.
    EXPECT_EQ(meter.percentile(50), 700);
    EXPECT_EQ(meter.percentile(99), 1000);
    // With nothing measured the percentile is 0.
    EXPECT_EQ(RelayMeter().percentile(50), 0);
}

}  // namespace
