/*
 * Tests the SDL sound component together with the game's real sound and music files. The GameFiles
 * tests decode the files themselves and check their format, length and loudness. The SdlSound
 * tests load buffers or music through the component and read back its state: copies sounding, pan,
 * volumes, position and the reason for silence. RoundMix renders whole rounds to disk and measures
 * their peaks. Some tests wait in real time for playback to move on, and one changes the audio
 * driver variable and must put it back for the tests that follow.
 */
#include "platform/sdl_sound.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include "audio/background_music.h"
#include "audio/sound_names.h"
#include "audio/sound_tables.h"
#include "battle/playback.h"
#include "data/roster.h"
#include "data/skill_tables.h"
#include "round_render.h"

using namespace sanguo;

namespace {

// Without a sound card the tests use SDL's dummy driver, which plays in real time.
const bool kDummyDriver = (setenv("SDL_AUDIODRIVER", "dummy", 0), true);

void wait(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

TEST(GameFiles, EverySoundExistsAndDecodesAsPcmWav) {
    // The constant's initialiser has set the driver before any test runs. Its setenv doesn't
    // overwrite, so a driver chosen from outside stays in force.
    ASSERT_TRUE(kDummyDriver);
    SdlSound sound;
    const auto names = everySoundName(buildSkillTable(), buildSpecialSkillTable());
    // Guards against a nearly empty list, with which the loop below would pass without checking
    // much.
    EXPECT_GT(names.size(), 400u);
    for (const std::string& name : names) {
        const auto path = sound.soundFile(name);
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_TRUE(isPcmWav(bytes)) << name;
        SDL_AudioSpec spec;
        Uint8* data = nullptr;
        Uint32 length = 0;
        // SDL decodes the file on its own here, independently of the component's loading code, and
        // allocates the samples that SDL_FreeWAV returns.
        ASSERT_NE(SDL_LoadWAV(path.string().c_str(), &spec, &data, &length), nullptr) << name << ": " << SDL_GetError();
        // At least a twentieth of a second of sound.
        EXPECT_GT(length, spec.freq / 20 * SDL_AUDIO_BITSIZE(spec.format) / 8) << name;
        SDL_FreeWAV(data);
    }
}

TEST(GameFiles, EveryPieceOfMusicOpensAndLoopsForHalfAMinuteToANinety) {
    SdlSound sound;
    // Mix_LoadMUS needs an open mixer, so without a device the failures below would say nothing
    // about the files.
    ASSERT_TRUE(sound.hasDevice());
    for (const std::string& name : musicNames()) {
        Mix_Music* m = Mix_LoadMUS(sound.musicFile(name).string().c_str());
        ASSERT_NE(m, nullptr) << name << ": " << Mix_GetError();
        // SDL_mixer gives a negative duration when it can't tell the length, which the lower bound
        // catches as well.
        const double seconds = Mix_MusicDuration(m);
        EXPECT_GE(seconds, 30.0) << name;
        EXPECT_LE(seconds, 90.0) << name;
        Mix_FreeMusic(m);
        EXPECT_TRUE(sound.open(name)) << name;
    }
}

// Every sound that crosses the field in a round, as the playback picks them: a
// skill's own travelling sound, or a general's move sound on either side for a duel.
std::set<std::string> travellingSounds() {
    SdlSound sound;
    auto skills = buildSkillTable();
    auto specials = buildSpecialSkillTable();
    SoundTables tables;
    // Loading comes before any name is asked for, as the names are looked up in the tables by
    // slot.
    tables.load(sound, skills, specials);
    std::set<std::string> names;
    for (const auto* table : {&skills, &specials}) {
        for (const GameObject& skill : *table)
            if (skill.category() != kDuel) names.insert(tables.soundName(SoundTable::nearSkill, skill.moveSound()));
    }
    for (const GameObject& general : buildGeneralRoster()) {
        // Slot 0 means the general has no move sound. Slots in the tables count from 1.
        if (general.moveSound() == 0) continue;
        // Both voice tables are asked, because a general can stand on either side of the field.
        names.insert(tables.soundName(SoundTable::nearVoice, general.moveSound()));
        names.insert(tables.soundName(SoundTable::farVoice, general.moveSound()));
    }
    tables.release(sound);
    return names;
}

TEST(GameFiles, EveryTravellingSoundLastsUntilTheImpactAndIsStillHeardThere) {
    SdlSound sound;
    const std::set<std::string> names = travellingSounds();
    // Makes sure the set isn't nearly empty, as the loop would then prove little.
    EXPECT_GE(names.size(), 50u);
    for (const std::string& name : names) {
        SDL_AudioSpec spec;
        Uint8* data = nullptr;
        Uint32 length = 0;
        ASSERT_NE(SDL_LoadWAV(sound.soundFile(name).string().c_str(), &spec, &data, &length), nullptr) << name;
        // The samples are read as 16-bit integers below, and length / 2 equals the number of
        // frames only for a single channel.
        ASSERT_EQ(spec.format, AUDIO_S16SYS) << name;
        ASSERT_EQ(spec.channels, 1) << name;
        const auto* pcm = reinterpret_cast<const std::int16_t*>(data);
        const std::size_t frames = length / 2;
        // The impact comes at step 38: 3.04 s after the travelling sound started.
        const auto impact = static_cast<std::size_t>(3.04 * spec.freq);
        EXPECT_GE(frames, impact) << name << " lasts " << static_cast<double>(frames) / spec.freq << " s";
        // The last 0.4 s before the impact is no more than 12 dB below the sound's loudest 0.4 s.
        const auto window = static_cast<std::size_t>(0.4 * spec.freq);
        // Mean square of one window. The sum is divided by the full window length even if the
        // sound ends inside it, so missing frames count as silence.
        const auto power = [&](std::size_t from) {
            double sum = 0;
            for (std::size_t k = from; k < std::min(frames, from + window); ++k) sum += double(pcm[k]) * pcm[k];
            return sum / static_cast<double>(window);
        };
        double loudest = 0;
        // The windows overlap by three quarters, so a short loud passage isn't missed by falling
        // across a border.
        for (std::size_t from = 0; from + window <= frames; from += window / 4) loudest = std::max(loudest, power(from));
        // A sound that is too short has already failed above. Measuring it here would compare a
        // window partly or wholly past its end.
        if (frames >= impact) {
            // These are powers, not amplitudes: a ratio of 16 is 10 * log10(16), about 12 dB.
            EXPECT_GE(power(impact - window), loudest / 16.0) << name;
        }
        SDL_FreeWAV(data);
    }
}

// Walks through every slot of every table and compares two views of it: whether the table has a
// name for it, and whether the mixer holds a sound for it.
TEST(SdlSound, StartUpLoadsEveryTableSlotWithItsFile) {
    SdlSound sound;
    ASSERT_TRUE(sound.hasDevice());
    auto skills = buildSkillTable();
    auto specials = buildSpecialSkillTable();
    SoundTables tables;
    tables.load(sound, skills, specials);
    int silent = 0;
    for (int t = 0; t < kSoundTableCount; ++t) {
        const auto table = static_cast<SoundTable>(t);
        for (int slot = 1; slot <= tables.size(table); ++slot) {
            const SoundBuffer b = tables.buffer(table, slot);
            if (tables.soundName(table, slot).empty()) {
                ++silent;
                // A slot without a name still has a buffer number that can be asked about; it just
                // holds nothing.
                EXPECT_FALSE(sound.holdsSound(b));
            } else {
                EXPECT_TRUE(sound.holdsSound(b)) << tables.soundName(table, slot);
            }
        }
    }
    // Five slots in each of two tables. The exact count would reveal a name lost from any other
    // slot.
    EXPECT_EQ(silent, 10);  // slots 96..100 of both voice tables
    // A skill sound is loaded in ten copies and a voice in one. The next test shows what the
    // difference means for playing.
    EXPECT_EQ(sound.copies(tables.buffer(SoundTable::farSkill, 73)), 10);
    EXPECT_EQ(sound.copies(tables.buffer(SoundTable::farVoice, 36)), 1);
    tables.release(sound);
}

TEST(SdlSound, OneCopyIgnoresAPlayWhileItSoundsTenCopiesTakeTurns) {
    SdlSound sound;
    ASSERT_TRUE(sound.hasDevice());
    const SoundBuffer voice = sound.createBuffer();
    const SoundBuffer skill = sound.createBuffer();
    // The same file goes into both buffers, so any difference in behaviour comes from the number
    // of copies. It must sound longer than the checks take, or copies would finish in between.
    sound.loadBuffer(voice, "gong", 1);
    sound.loadBuffer(skill, "gong", 10);
    sound.play(voice, kPanLeft);
    sound.play(voice, kPanRight);
    EXPECT_EQ(sound.soundingCopies(voice), 1);
    EXPECT_EQ(sound.starts(voice), 1);
    EXPECT_EQ(sound.pan(voice), kPanLeft);  // the ignored request changed nothing
    for (int k = 0; k < 3; ++k) sound.play(skill, 0);
    EXPECT_EQ(sound.soundingCopies(skill), 3);
    // Three plus eight makes eleven requests for ten copies. All ten sound, yet eleven starts are
    // counted.
    for (int k = 0; k < 8; ++k) sound.play(skill, 0);
    EXPECT_EQ(sound.soundingCopies(skill), 10);
    EXPECT_EQ(sound.starts(skill), 11);  // the eleventh rewound the oldest copy
    // Once it has finished, a one-copy buffer plays again.
    const SoundBuffer click = sound.createBuffer();
    sound.loadBuffer(click, "ban", 1);
    sound.play(click, 0);
    // Long enough for this short sound to end under a driver that plays in real time.
    wait(700);
    EXPECT_EQ(sound.soundingCopies(click), 0);
    sound.play(click, 0);
    // The second request counts as a start, unlike the ignored one on the voice buffer above.
    EXPECT_EQ(sound.starts(click), 2);
}

TEST(SdlSound, PanIsKeptInTheGamesUnits) {
    SdlSound sound;
    const SoundBuffer b = sound.createBuffer();
    sound.loadBuffer(b, "move1", 1);
    EXPECT_EQ(sound.pan(b), 0);
    sound.play(b, kPanLeft);
    EXPECT_EQ(sound.channelVolumes(b).right, 0);
    EXPECT_EQ(sound.channelVolumes(b).left, 255);
    // The mixer has volumes from 0 to 255 for each side, too coarse to tell all these pans apart.
    // The pan has to be stored as given and can't be worked back from the volumes.
    for (int pan : {-10000, -9600, -123, 0, 4000, 10000}) {
        sound.setPan(b, pan);
        EXPECT_EQ(sound.pan(b), pan);
    }
    sound.setPan(b, 0);
    EXPECT_EQ(sound.channelVolumes(b).left, sound.channelVolumes(b).right);
    // A value beyond the range is held at the limit, not refused: the pan moves from 0 to the far
    // right.
    sound.setPan(b, 25000);
    EXPECT_EQ(sound.pan(b), kPanRight);
}

TEST(SdlSound, MissingAndNonPcmFilesLeaveSilentBuffers) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("sanguo-sounds-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "sounds");
    {
        // A WAV file of 32-bit float samples, and an MP3 stream named .wav.
        std::ofstream f(dir / "sounds" / "float.wav", std::ios::binary);
        const unsigned char header[] = {'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                        16, 0, 0, 0, 3, 0, 1, 0, 0x22, 0x56, 0, 0, 0x88, 0x58, 1, 0, 4, 0, 32, 0,
                                        'd', 'a', 't', 'a', 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // The stream is closed at the end of this block, so the file is complete before the
        // component reads it.
        f.write(reinterpret_cast<const char*>(header), sizeof header);
        std::filesystem::copy_file(findAssetsDirectory() / "music" / "title.mp3", dir / "sounds" / "mp3.wav");
    }
    SdlSound sound(dir);
    // The third name has no file at all. All three must end the same way: a buffer that accepts a
    // play and stays silent.
    for (const char* name : {"float", "mp3", "nothing"}) {
        const SoundBuffer b = sound.createBuffer();
        sound.loadBuffer(b, name, 10);
        EXPECT_FALSE(sound.holdsSound(b)) << name;
        sound.play(b, 0);
        EXPECT_EQ(sound.soundingCopies(b), 0) << name;
        sound.playSound(name);
    }
    // The folder holds sounds but no music, so opening fails and the state stays at none.
    EXPECT_FALSE(sound.open("title"));
    EXPECT_EQ(sound.state(), MusicState::none);
    std::filesystem::remove_all(dir);
}

TEST(SdlSound, MusicRulesOnTheRealPlayer) {
    SdlSound sound;
    ASSERT_TRUE(sound.hasDevice());
    BackgroundMusic music(sound);
    music.startTitle();
    EXPECT_EQ(sound.state(), MusicState::playing);
    // The title plays at full volume and the piece after it at 30, so each start sets its own
    // volume.
    EXPECT_EQ(sound.leftVolume(), 100);
    music.startMusic("sanguo");
    EXPECT_EQ(sound.state(), MusicState::playing);
    EXPECT_EQ(sound.leftVolume(), 30);
    EXPECT_EQ(sound.rightVolume(), 30);
    // Fourteen steps take the volume from 30 to 100. One more must change nothing.
    for (int k = 0; k < 14; ++k) music.volumeUp();
    EXPECT_EQ(sound.leftVolume(), 100);
    music.volumeUp();
    EXPECT_EQ(sound.rightVolume(), 100);
    // An argument of -1 only asks for the volume. The game's 100 corresponds to the mixer's
    // maximum.
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);
    music.togglePause();
    EXPECT_EQ(sound.state(), MusicState::paused);
    wait(100);
    // The clock restarts a piece that has ended, and must not mistake a paused one for that.
    music.keepLooping();
    EXPECT_EQ(sound.state(), MusicState::paused);
    music.togglePause();
    EXPECT_EQ(sound.state(), MusicState::playing);
    // Playing from a position, and pausing there, keeps the place.
    sound.playFrom(20000);
    EXPECT_EQ(sound.state(), MusicState::playing);
    EXPECT_GE(sound.positionMs(), 20000);
    music.togglePause();
    // Read after the pause has taken effect, so it is the place from which playing must go on.
    const int pausedAt = sound.positionMs();
    wait(300);
    music.togglePause();
    EXPECT_EQ(sound.state(), MusicState::playing);
    // The lower bound catches a restart from the beginning, and the upper one below catches a jump
    // ahead.
    EXPECT_GE(sound.positionMs(), pausedAt);
    EXPECT_LT(sound.positionMs(), 25000);
    // A piece that has ended is played again by the clock.
    Mix_HaltMusic();
    EXPECT_EQ(sound.state(), MusicState::stopped);
    music.keepLooping();
    EXPECT_EQ(sound.state(), MusicState::playing);
    music.close();
    EXPECT_EQ(sound.state(), MusicState::none);
}

// Loud rounds, with the combat music at the highest volume a player can set,
// rendered through SDL's disk audio driver: no sample reaches full scale, and
// the rounds are heard (both generals' cries at the start, the strike later).
TEST(RoundMix, LoudRoundsNeverReachFullScale) {
    const auto dir = std::filesystem::temp_directory_path();
    int k = 0;
    for (const NamedRound& r : loudRounds(100)) {
        // The process id and a running number give each render a file of its own.
        const auto file = dir / ("sanguo-mix-" + std::to_string(getpid()) + "-" + std::to_string(++k) + ".raw");
        const RenderedRound out = renderRound(r.round, file);
        // Removed before the assertions, so a failing round leaves no file behind.
        std::filesystem::remove(file);
        ASSERT_GT(out.rate, 0) << "no disk audio device";
        // An empty or short render would have no sample at full scale either and would pass the
        // next check for the wrong reason.
        ASSERT_GE(out.pcm.size(), static_cast<std::size_t>(kPlaybackLastStep * out.framesPerStep() * 2)) << r.name;
        EXPECT_EQ(out.fullScaleSamples(), 0) << r.name;
        int start = 0, strike = 0;
        // Steps 0 to 3 are the first 0.32 s, and steps 38 to 49 run from the impact at 3.04 s up
        // to 4 s.
        for (int step = 0; step < 4; ++step) start = std::max(start, out.peakOfStep(step));
        for (int step = 38; step < 50; ++step) strike = std::max(strike, out.peakOfStep(step));
        // 3000 lies about 21 dB below full scale: clearly audible, with wide room before the
        // limit.
        EXPECT_GT(start, 3000) << r.name;
        EXPECT_GT(strike, 3000) << r.name;
    }
}

TEST(SdlSound, WithoutADeviceEverythingIsSilentAndNothingFails) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied into a string, because the setenv below may invalidate the pointer.
    const std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        // Created after the variable is changed, since the driver is chosen when the component
        // opens its device.
        SdlSound sound;
        EXPECT_FALSE(sound.hasDevice());
        EXPECT_EQ(sound.silenceReason(), "找不到声音设备（试过的音频驱动：no-such-driver），游戏将没有声音。");
        auto skills = buildSkillTable();
        auto specials = buildSpecialSkillTable();
        SoundTables tables;
        tables.load(sound, skills, specials);
        // The buffers are numbered even without a device, so the calling code needs no special
        // case for silence.
        EXPECT_EQ(tables.bufferCount(), 628);
        tables.play(sound, SoundTable::nearSkill, 1, kPanLeft);
        tables.setPan(sound, SoundTable::nearSkill, 1, 800);
        // The pan is remembered although nothing can sound.
        EXPECT_EQ(tables.pan(sound, SoundTable::nearSkill, 1), 800);
        sound.playSound("ok");
        BackgroundMusic music(sound);
        music.startMusic("sanguo");
        music.togglePause();
        music.keepLooping();
        // Starting, pausing and looping all went through, but no piece was ever opened.
        EXPECT_EQ(sound.state(), MusicState::none);
        tables.release(sound);
    }
    // Put back because later tests open a device of their own and would otherwise find none.
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
}

// Without a sound file where it looked the component says so, naming the places.
TEST(SdlSound, NoSoundFilesAreToldWithTheFoldersLookedIn) {
    namespace fs = std::filesystem;
    const fs::path empty = fs::temp_directory_path() / ("sanguo-no-sounds-" + std::to_string(::getpid()));
    // This folder is never created. It still has to be named in the message, and in the order of
    // the list passed in.
    const fs::path other = empty / "elsewhere";
    fs::create_directories(empty / "sounds");
    {
        SdlSound sound(empty, {other, empty});
        ASSERT_TRUE(sound.hasDevice());
        EXPECT_EQ(sound.silenceReason(), "找不到声音文件（找过：" + (other / "sounds").string() + "、" +
                                             (empty / "sounds").string() + "），游戏将没有声音。");
    }
    // Four bytes aren't a playable sound, but the reason for silence depends only on whether a
    // file is found. The temporary stream closes the file at the end of the statement.
    std::ofstream(empty / "sounds" / "ok.wav") << "RIFF";
    EXPECT_EQ(SdlSound(empty).silenceReason(), "");
    std::error_code ec;
    // With an error code remove_all reports a failure without throwing, so cleaning up can't fail
    // the test.
    fs::remove_all(empty, ec);
}
