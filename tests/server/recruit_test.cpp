#include "server_fixture.h"

namespace sanguo::testing {
namespace {

using RecruitTest = ServerTest;

TEST_F(RecruitTest, FirstGeneralNeedsPrestigeEarlyAndGradeLater) {
    connectAndLogin("p1");
    // every grade-1 general owned: the grade-2 generals (prestige 60) qualify from attempt 20,
    // provided prestige >= 70 - attempt, so general 9 drawn at attempt 20 is accepted
    for (int r = 1; r <= 8; ++r) general(r).setOwner(1);
    rng.script.assign(19, 9);
    rng.script.push_back(10);
    EXPECT_EQ(exchange("p1", "15ab"), (std::vector<Sent>{{"p1", "170310"}}));
    EXPECT_EQ(rng.calls, 20);
    EXPECT_EQ(rng.reseeds, 1);
    EXPECT_EQ(general(10).owner(), 1);
    // a dead general (stamina 0, no owner) is never drawn; with nothing left nothing is sent
    connectAndLogin("p2");
    general(9).setStamina(0);
    rng.calls = 0;
    EXPECT_EQ(exchange("p2", "15cd"), std::vector<Sent>{});
    EXPECT_EQ(rng.calls, 10001);
}

// The recruiter is general 1 (prestige 80, faction 1) of player 1.
class RecruitRuleTest : public ServerTest {
protected:
    void SetUp() override { newPlayer("p1", "ab", 1); }
    std::vector<Sent> recruit(int rankSum, int gold = 450) {
        return exchange("p1", fromGbkLossy(buildMessage(MessageId::Recruit, {1, gold, rankSum})));
    }
};

TEST_F(RecruitRuleTest, AttractionAgainstResistance) {
    // target 3: same faction, t = 96; loyalty 90 draws n from 45 to 90
    struct Case {
        int targetRank, targetFaction, n;
        bool joins;
    };
    const Case cases[] = {
        {9, 1, 90, true},    // 96 >= 90
        {10, 1, 66, true},   // 96 >= 66 + 30
        {10, 1, 67, false},  // 96 < 97
        {10, 2, 45, false},  // other faction: t = 64 < 75
        {5, 2, 64, true},
        {5, 2, 65, false},
    };
    for (const Case& c : cases) {
        general(3).setOwner(0);
        general(3).setRank(c.targetRank);
        general(3).setFaction(c.targetFaction);
        rng.script = {3, c.n};
        auto replies = recruit(0);
        if (c.joins) {
            EXPECT_EQ(replies, (std::vector<Sent>{{"p1", "17033"}})) << c.n;
            EXPECT_EQ(general(3).owner(), 1);
            EXPECT_EQ(news().back(), "ab招到了张飞。");
        } else {
            EXPECT_EQ(replies, (std::vector<Sent>{{"p1", gbk("11刘备找到了张飞，可是对方拒绝加入。")}})) << c.n;
            EXPECT_EQ(general(3).owner(), 0);
        }
        EXPECT_EQ(entry(1).gold, 450);
    }
}

TEST_F(RecruitRuleTest, RanksMustFit) {
    rng.script = {3, 45};  // rank 5 target
    EXPECT_EQ(recruit(95), (std::vector<Sent>{{"p1", gbk("11刘备找到了张飞，可是手下的众将士却与张飞不合，最终还是没能容下他。")}}));
    rng.script = {3, 45};
    EXPECT_EQ(recruit(94), (std::vector<Sent>{{"p1", "17033"}}));
}

TEST_F(RecruitRuleTest, NothingFreeCostsTheFee) {
    for (auto& g : state().generalRoster) g.setOwner(1);
    rng.calls = 0;
    EXPECT_EQ(recruit(5, 123), (std::vector<Sent>{{"p1", gbk("11你一无所获！")}}));
    EXPECT_EQ(rng.calls, 1001);
    EXPECT_EQ(entry(1).gold, 123);
}

TEST_F(RecruitRuleTest, CampUpdateSetsTheGeneralAndTheGold) {
    EXPECT_EQ(exchange("p1", fromGbkLossy(buildMessage(MessageId::CampUpdate, {1, 1, 88, 777, 300}))), std::vector<Sent>{});
    EXPECT_EQ(general(1).stamina(), 88);
    EXPECT_EQ(general(1).troops(), 777);
    EXPECT_EQ(entry(1).gold, 300);
}

}  // namespace
}  // namespace sanguo::testing
