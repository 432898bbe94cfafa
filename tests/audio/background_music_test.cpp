#include "audio/background_music.h"

#include <gtest/gtest.h>

using namespace sanguo;

namespace {

// A media player that behaves as the game expects of one, without sound.
class FakePlayer : public MusicPlayer {
public:
    std::string track;
    MusicState current = MusicState::none;
    int left = 0, right = 0;
    int position = 0;
    int starts = 0;

    bool open(const std::string& name) override {
        if (name == "missing") return false;
        track = name;
        current = MusicState::stopped;
        left = right = 100;
        position = 0;
        return true;
    }
    void close() override {
        track.clear();
        current = MusicState::none;
    }
    MusicState state() const override { return current; }
    void play() override {
        if (current == MusicState::none) return;
        if (current != MusicState::paused) ++starts;
        current = MusicState::playing;
    }
    void playFrom(int ms) override {
        if (current == MusicState::none) return;
        position = ms;
        ++starts;
        current = MusicState::playing;
    }
    void pause() override {
        if (current == MusicState::playing) current = MusicState::paused;
    }
    void resume() override {
        if (current == MusicState::paused) current = MusicState::playing;
    }
    int leftVolume() const override { return left; }
    int rightVolume() const override { return right; }
    void setLeftVolume(int v) override {
        if (v >= 0 && v <= 100) left = v;
    }
    void setRightVolume(int v) override {
        if (v >= 0 && v <= 100) right = v;
    }
    void end() { current = MusicState::stopped; }  // the track played to its end
};

struct Music : ::testing::Test {
    FakePlayer player;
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
    // A change of music starts again at 30.
    music.startMusic("battle");
    EXPECT_EQ(player.left, 30);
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
