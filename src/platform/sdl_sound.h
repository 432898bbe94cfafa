#pragma once
// The sound component and the media player over SDL2_mixer. Each buffer is
// one mixer channel per copy playing a WAV chunk; the pan sets the two channel
// volumes by the game's decibel law. The music is SDL2_mixer's MP3 stream.
// Without an audio device everything stays silent and nothing fails.

#include <SDL_mixer.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "audio/sound_rules.h"
#include "ports/music_player.h"
#include "ports/sound.h"

namespace sanguo {

// The folder holding sounds/ and music/, found from the program's own place:
// the data folder of its installation (../share/sanguo from bin/), else the
// program's folder or assets/ beside it. The build tree has the same layout.
std::filesystem::path findAssetsDirectory();
// The folders findAssetsDirectory looks in, in its order.
std::vector<std::filesystem::path> assetsCandidates();

class SdlSound final : public Sound, public MusicPlayer {
public:
    // Opens the audio device (SDL_AUDIODRIVER decides which); a machine
    // without one gets a silent component. The sounds are looked for where
    // findAssetsDirectory looks, or in the folder given.
    SdlSound();
    explicit SdlSound(std::filesystem::path assets, std::vector<std::filesystem::path> searched = {});
    ~SdlSound() override;
    SdlSound(const SdlSound&) = delete;
    SdlSound& operator=(const SdlSound&) = delete;

    bool hasDevice() const { return device_; }
    const std::filesystem::path& assets() const { return assets_; }
    std::filesystem::path soundFile(const std::string& name) const;
    std::filesystem::path musicFile(const std::string& name) const;

    // Sound
    void playSound(const std::string& name) override;
    SoundBuffer createBuffer() override;
    void loadBuffer(SoundBuffer buffer, const std::string& name, int copies) override;
    void play(SoundBuffer buffer, int pan) override;
    void setPan(SoundBuffer buffer, int pan) override;
    int pan(SoundBuffer buffer) const override;
    void destroyBuffer(SoundBuffer buffer) override;
    void setVolume(int percent) override;
    std::string silenceReason() const override;
    int volume() const { return volume_; }

    // What a buffer holds and does, for tests and the demonstration.
    bool holdsSound(SoundBuffer buffer) const;
    int copies(SoundBuffer buffer) const;
    int soundingCopies(SoundBuffer buffer) const;
    // Plays a buffer actually started (ignored requests do not count).
    int starts(SoundBuffer buffer) const;
    ChannelVolumes channelVolumes(SoundBuffer buffer) const;

    // MusicPlayer
    bool open(const std::string& name) override;
    void close() override;
    MusicState state() const override;
    void play() override;
    void playFrom(int positionMs) override;
    void pause() override;
    void resume() override;
    int leftVolume() const override { return music_ ? left_ : 0; }
    int rightVolume() const override { return music_ ? right_ : 0; }
    void setLeftVolume(int volume) override;
    void setRightVolume(int volume) override;
    // Where the open piece is, in milliseconds (0 when nothing is open).
    int positionMs() const;

private:
    struct Buffer {
        Mix_Chunk* chunk = nullptr;
        std::vector<int> channels;  // one mixer channel per copy
        int current = 0;
        int pan = 0;
        int starts = 0;
    };

    Mix_Chunk* chunk(const std::string& name);
    Mix_Chunk* decode(const std::vector<std::uint8_t>& bytes);
    int takeChannel();
    void applyPan(int channel, int pan);
    void applyMusicVolume();
    const Buffer* find(SoundBuffer buffer) const;

    std::filesystem::path assets_;
    std::vector<std::filesystem::path> searched_;  // where the sounds were looked for
    bool device_ = false;
    int deviceRate_ = 44100;
    int deviceChannels_ = 2;
    std::vector<std::unique_ptr<std::int16_t[]>> pcm_;  // the samples the chunks play from
    std::map<std::string, Mix_Chunk*> chunks_;  // one decoded sound per name, shared
    std::unordered_map<SoundBuffer, Buffer> buffers_;
    SoundBuffer lastBuffer_ = 0;
    std::vector<int> freeChannels_;
    int channelCount_ = 0;
    int nextPlain_ = 0;
    int volume_ = 100;  // the player's level of the sounds, on every channel

    Mix_Music* music_ = nullptr;
    bool musicPaused_ = false;
    int left_ = 100;
    int right_ = 100;
};

}  // namespace sanguo
