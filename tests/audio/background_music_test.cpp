#include "audio/background_music.h"

#include <gtest/gtest.h>

#include "../fakes/sound_ports.h"

using namespace sanguo;
using sanguo::testing::FakeMusic;

namespace {

struct Music : ::testing::Test {
    FakeMusic player;
    BackgroundMusic music{player};
};

}  // namespace

TEST_F(Music, TitlePlaysAtFullVolumeAndLaterPiecesAtThirty) {
    music.startTitle();
    EXPECT_EQ(player.track, "title");
    EXPECT_EQ(player.state(), MusicState::playing);
    EXPECT_EQ(player.left, 100);
    music.startMusic("sanguo");
    EXPECT_EQ(player.track, "sanguo");
    EXPECT_EQ(player.state(), MusicState::playing);
    EXPECT_EQ(player.left, 30);
    EXPECT_EQ(player.right, 30);
}

TEST_F(Music, FourteenStepsUpReachOneHundredAndAFifteenthChangesNothing) {
    music.startMusic("sanguo");
    for (int k = 0; k < 14; ++k) music.volumeUp();
    EXPECT_EQ(player.left, 100);
    EXPECT_EQ(player.right, 100);
    music.volumeUp();
    EXPECT_EQ(player.left, 100);
    for (int k = 0; k < 20; ++k) music.volumeDown();
    EXPECT_EQ(player.left, 0);
    EXPECT_EQ(player.right, 0);
    // A change of music keeps the player's level.
    music.startMusic("battle");
    EXPECT_EQ(player.left, 0);
    EXPECT_EQ(music.level(), 0);
}

TEST_F(Music, PauseAndResumeContinueWithoutRestarting) {
    music.startMusic("combat3");
    EXPECT_EQ(player.starts, 1);
    music.togglePause();
    EXPECT_TRUE(music.paused());
    EXPECT_EQ(player.state(), MusicState::paused);
    music.volumeUp();  // nothing while paused
    EXPECT_EQ(player.left, 30);
    for (int tick = 0; tick < 5; ++tick) music.keepLooping();
    EXPECT_EQ(player.state(), MusicState::paused);
    EXPECT_EQ(player.starts, 1);
    music.togglePause();
    EXPECT_FALSE(music.paused());
    EXPECT_EQ(player.state(), MusicState::playing);
    EXPECT_EQ(player.starts, 1);  // resumed, not started again
}

TEST_F(Music, TheClockLoopsAStoppedPieceUnlessPaused) {
    music.startMusic("sanguo");
    player.position = 42000;
    player.end();
    music.keepLooping();
    EXPECT_EQ(player.state(), MusicState::playing);
    EXPECT_EQ(player.position, 0);
    EXPECT_EQ(player.starts, 2);
    music.keepLooping();  // playing: left alone
    EXPECT_EQ(player.starts, 2);
    music.togglePause();
    player.end();
    music.keepLooping();
    EXPECT_EQ(player.state(), MusicState::stopped);
    EXPECT_EQ(player.starts, 2);
}

TEST_F(Music, AChangeWhilePausedOpensSilentlyAndTheSwitchStartsIt) {
    music.startMusic("sanguo");
    music.togglePause();
    music.startMusic("battle");
    EXPECT_EQ(player.track, "battle");
    EXPECT_EQ(player.state(), MusicState::stopped);
    music.togglePause();
    EXPECT_EQ(player.state(), MusicState::playing);
    EXPECT_EQ(player.position, 0);
    EXPECT_EQ(player.left, 30);
}

TEST_F(Music, TickingTheSwitchDoesNotStartAPieceBetweenTwoLoops) {
    music.startMusic("sanguo");
    player.end();
    music.togglePause();
    EXPECT_EQ(player.state(), MusicState::stopped);
    music.togglePause();
    EXPECT_EQ(player.state(), MusicState::playing);
}

TEST_F(Music, AHostHearsNothing) {
    music.startMusic("sanguo");
    music.close();
    EXPECT_EQ(player.state(), MusicState::none);
    music.togglePause();
    music.togglePause();
    music.volumeUp();
    music.keepLooping();
    EXPECT_EQ(player.state(), MusicState::none);
    EXPECT_EQ(player.starts, 1);
}

TEST_F(Music, AMissingPieceLeavesNothingOpen) {
    music.startMusic("sanguo");
    music.startMusic("missing");
    EXPECT_EQ(player.state(), MusicState::none);
    music.keepLooping();
    EXPECT_EQ(player.state(), MusicState::none);
}
