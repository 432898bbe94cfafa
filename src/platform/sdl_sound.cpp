/*
 * Plays named WAV sounds and one MP3 track through SDL2_mixer. A name leads to chunk, which reads
 * and decodes the file once and caches the result. One-shot sounds share the first eight mixer
 * channels, while each buffer takes channels of its own from a free list and gives them back on
 * reload or destruction. The music runs beside them on the mixer's separate stream with its own
 * volume. When the device cannot be opened, device_ stays false, chunks come out null and no music
 * opens, so the play methods return early.
 */
#include "platform/sdl_sound.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace sanguo {

namespace {

// Channels 0..7 serve the plain one-shot playback; the buffers' copies get
// channels from 8 on.
constexpr int kPlainChannels = 8;
// Channels are added in blocks of this size whenever the free list runs dry.
constexpr int kChannelGrowth = 512;
// The device runs at 44100 Hz so the stereo music keeps its highs; the
// sounds, made at lower rates, are converted once as they load.
constexpr int kDeviceRate = 44100;

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    // Opened at the end so that tellg gives the size. A missing, empty or only partly readable
    // file gives an empty vector.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const std::streamoff size = in.tellg();
    if (size <= 0) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return {};
    return bytes;
}

bool hasSounds(const std::filesystem::path& dir) {
    std::error_code ec;
    return std::filesystem::is_directory(dir / "sounds", ec);
}

}  // namespace

std::vector<std::filesystem::path> assetsCandidates() {
    std::vector<std::filesystem::path> candidates;
    // SDL hands over ownership of this string, so it is copied into a path and then freed.
    if (char* base = SDL_GetBasePath()) {
        const std::filesystem::path programDir(base);
        SDL_free(base);
        candidates = {programDir / SANGUO_DATA_FROM_PROGRAM, programDir, programDir / "assets"};
    }
    return candidates;
}

std::filesystem::path findAssetsDirectory() {
    const std::vector<std::filesystem::path> candidates = assetsCandidates();
    for (const auto& dir : candidates) {
        if (hasSounds(dir)) return dir.lexically_normal();
    }
    // With no match the first candidate is still returned, so a result does not prove that the
    // folder exists.
    return candidates.empty() ? std::filesystem::path("assets") : candidates.front();
}

// Decodes a PCM WAV file into the device's format (16-bit, the device's
// channels and rate). The rate is converted here by linear interpolation:
// SDL's own resampler is far too slow for the hundreds of sounds loaded at start-up.
Mix_Chunk* SdlSound::decode(const std::vector<std::uint8_t>& bytes) {
    SDL_AudioSpec spec;
    Uint8* data = nullptr;
    Uint32 length = 0;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 makes SDL close rw whether or not the load succeeds. From here on data belongs to this
    // method, and each way out has to free it.
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &data, &length)) return nullptr;

    const int channels = deviceChannels_;
    // The game's own files are 16-bit mono: read them directly. Anything else
    // goes through SDL's converter for sample format and channels.
    const std::int16_t* in = nullptr;
    int inChannels = channels;
    std::vector<std::uint8_t> work;
    std::size_t count = 0;
    if (spec.format == AUDIO_S16SYS && spec.channels == 1) {
        in = reinterpret_cast<const std::int16_t*>(data);
        inChannels = 1;
        // length counts bytes and a sample takes two.
        count = length / 2;
    } else {
        SDL_AudioCVT cvt;
        // The file's own rate is given as both source and target, so SDL changes only sample
        // format and channels; the loop below converts the rate.
        if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS,
                              static_cast<Uint8>(channels), spec.freq) < 0) {
            SDL_FreeWAV(data);
            return nullptr;
        }
        // SDL converts in place, so the buffer needs room for the largest intermediate result,
        // len_mult times the input.
        work.resize(static_cast<std::size_t>(length) * static_cast<std::size_t>(std::max(1, cvt.len_mult)));
        std::memcpy(work.data(), data, length);
        cvt.buf = work.data();
        cvt.len = static_cast<int>(length);
        if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
            SDL_FreeWAV(data);
            return nullptr;
        }
        in = reinterpret_cast<const std::int16_t*>(work.data());
        count = static_cast<std::size_t>(cvt.len_cvt) / (2 * static_cast<std::size_t>(channels));
    }
    // An empty sound has to leave here, because count - 1 below would wrap around.
    if (count == 0) {
        SDL_FreeWAV(data);
        return nullptr;
    }

    // Then the rate, in 16.16 fixed point; one input channel feeds them all.
    const std::uint64_t step = (static_cast<std::uint64_t>(spec.freq) << 16) / static_cast<std::uint64_t>(deviceRate_);
    // For 22050 Hz input on a 44100 Hz device, step is 32768, half an input frame. 100 input
    // frames then give (99 << 16) / 32768 + 1 = 199 output frames, the last one falling exactly on
    // input frame 99.
    const std::size_t outCount = static_cast<std::size_t>((static_cast<std::uint64_t>(count - 1) << 16) / step) + 1;
    const std::size_t samples = outCount * static_cast<std::size_t>(channels);
    std::unique_ptr<std::int16_t[]> out(new std::int16_t[samples]);
    std::uint64_t pos = 0;
    for (std::size_t f = 0; f < outCount; ++f, pos += step) {
        const std::size_t i = static_cast<std::size_t>(pos >> 16);
        // The last frame has no right neighbour and is paired with itself instead of reading past
        // the end.
        const std::size_t j = std::min(i + 1, count - 1);
        const std::int32_t frac = static_cast<std::int32_t>(pos & 0xFFFF);
        for (int ch = 0; ch < channels; ++ch) {
            const int from = inChannels == 1 ? 0 : ch;
            const std::int32_t x = in[i * inChannels + from], y = in[j * inChannels + from];
            out[f * channels + ch] = static_cast<std::int16_t>(x + (((y - x) * frac) >> 16));
        }
    }
    SDL_FreeWAV(data);
    // The mixer keeps this pointer and does not copy the samples, so pcm_ must own them for as
    // long as the chunk is in use. Moving the unique_ptr into pcm_ leaves the address unchanged.
    // The length is in bytes, two per sample.
    Mix_Chunk* c = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(out.get()), static_cast<Uint32>(samples * 2));
    if (c) pcm_.push_back(std::move(out));
    return c;
}

SdlSound::SdlSound() : SdlSound(findAssetsDirectory(), assetsCandidates()) {}

SdlSound::SdlSound(std::filesystem::path assets, std::vector<std::filesystem::path> searched)
    : assets_(std::move(assets)), searched_(std::move(searched)) {
    // silenceReason names these folders, so without a list the assets folder itself is the one
    // reported.
    if (searched_.empty()) searched_ = {assets_};
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    if (Mix_OpenAudio(kDeviceRate, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        // Undone here because the destructor does nothing while device_ is false.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_Init(MIX_INIT_MP3);
    Uint16 format = 0;
    // The device may open with another rate or channel count than was asked for, so the real
    // values are read back for decode. The format has to be native 16-bit, the only one decode
    // produces.
    if (!Mix_QuerySpec(&deviceRate_, &format, &deviceChannels_) || format != AUDIO_S16SYS) {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    device_ = true;
    channelCount_ = Mix_AllocateChannels(kPlainChannels + kChannelGrowth);
    // Pushed from the highest down, so that takeChannel, which pops from the back, hands out
    // channel 8 first.
    for (int c = channelCount_ - 1; c >= kPlainChannels; --c) freeChannels_.push_back(c);
}

// The order matters: playback stops before the chunks are freed, and the chunks go before the
// mixer closes. The samples in pcm_ are released after this body, with the other members, when no
// chunk uses them any more. Null entries in chunks_ are names that failed to load.
SdlSound::~SdlSound() {
    if (!device_) return;
    close();
    Mix_HaltChannel(-1);
    for (auto& [name, c] : chunks_) {
        if (c) Mix_FreeChunk(c);
    }
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::filesystem::path SdlSound::soundFile(const std::string& name) const {
    return assets_ / "sounds" / (name + ".wav");
}

std::filesystem::path SdlSound::musicFile(const std::string& name) const {
    return assets_ / "music" / (name + ".mp3");
}

// The decoded sound of a name, loaded once; null when the file is missing,
// unreadable or not PCM, or there is no device to play it.
Mix_Chunk* SdlSound::chunk(const std::string& name) {
    // Failures are cached as null too, so a missing file is not looked for on every request; a
    // file added later is therefore not picked up by this object.
    auto it = chunks_.find(name);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* c = nullptr;
    // Sounds lie directly in one folder, so a name with a slash is treated as having no sound.
    if (device_ && name.find('/') == std::string::npos) {
        const std::vector<std::uint8_t> bytes = readFile(soundFile(name));
        if (isPcmWav(bytes)) c = decode(bytes);
    }
    chunks_.emplace(name, c);
    return c;
}

void SdlSound::playSound(const std::string& name) {
    Mix_Chunk* c = chunk(name);
    if (!c) return;
    // A free plain channel, or else the one whose turn it is.
    int channel = -1;
    // The search starts at nextPlain_ and wraps around: from 6 it tries 6, 7, 0, 1 and so on. If
    // all eight are busy, channel 6 is cut off and nextPlain_ becomes 7, so the next cut falls on
    // another channel.
    for (int k = 0; k < kPlainChannels; ++k) {
        const int ch = (nextPlain_ + k) % kPlainChannels;
        if (!Mix_Playing(ch)) {
            channel = ch;
            break;
        }
    }
    if (channel < 0) {
        channel = nextPlain_;
        Mix_HaltChannel(channel);
    }
    nextPlain_ = (channel + 1) % kPlainChannels;
    Mix_PlayChannel(channel, c, 0);
}

SoundBuffer SdlSound::createBuffer() {
    // Ids count up from 1, and the id of a destroyed buffer is not given out again.
    const SoundBuffer id = ++lastBuffer_;
    buffers_.emplace(id, Buffer{});
    return id;
}

// Gives the text to show when nothing will be heard, or an empty string once a device is open and
// one .wav file is found. It does not check that the file can be decoded.
std::string SdlSound::silenceReason() const {
    if (!device_) {
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        std::string tried;
        if (driver && *driver) {
            tried = driver;
        } else {
            // No driver is forced, so the names of all those built into SDL are listed.
            for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i)
                tried += (tried.empty() ? "" : "、") + std::string(SDL_GetAudioDriver(i));
        }
        return "找不到声音设备（试过的音频驱动：" + (tried.empty() ? std::string("无") : tried) +
               "），游戏将没有声音。";
    }
    std::error_code ec;
    // A missing or unreadable folder sets ec, which ends the loop without an exception and leads
    // to the message below.
    for (std::filesystem::directory_iterator it(assets_ / "sounds", ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".wav") return {};
    std::string looked;
    for (const auto& dir : searched_) looked += (looked.empty() ? "" : "、") + (dir / "sounds").lexically_normal().string();
    return "找不到声音文件（找过：" + looked + "），游戏将没有声音。";
}

// The percentage is clamped and scaled to the mixer's range of 0 to 128, so 50 becomes 64. Channel
// -1 addresses every allocated channel, buffers and one-shots alike.
void SdlSound::setVolume(int percent) {
    volume_ = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    if (device_) Mix_Volume(-1, volume_ * MIX_MAX_VOLUME / 100);
}

// The channel belongs to the caller until it is pushed back onto freeChannels_. -1 comes back only
// when the list is empty and the mixer adds no channels.
int SdlSound::takeChannel() {
    if (freeChannels_.empty()) {
        const int old = channelCount_;
        channelCount_ = Mix_AllocateChannels(channelCount_ + kChannelGrowth);
        for (int c = channelCount_ - 1; c >= old; --c) freeChannels_.push_back(c);
        Mix_Volume(-1, volume_ * MIX_MAX_VOLUME / 100);  // the new channels at the player's level
        if (freeChannels_.empty()) return -1;
    }
    const int c = freeChannels_.back();
    freeChannels_.pop_back();
    return c;
}

void SdlSound::loadBuffer(SoundBuffer buffer, const std::string& name, int copies) {
    auto it = buffers_.find(buffer);
    if (it == buffers_.end()) return;
    Buffer& b = it->second;
    // The old channels are halted before they go back to the list; otherwise the next buffer to
    // take one could find its copy already sounding.
    for (int ch : b.channels) {
        Mix_HaltChannel(ch);
        freeChannels_.push_back(ch);
    }
    b.channels.clear();
    b.current = 0;
    b.chunk = chunk(name);
    // The buffer now holds neither chunk nor channels, and play ignores it until a later load
    // succeeds.
    if (!b.chunk) return;
    // A count of zero or less still gives one copy.
    for (int k = 0; k < std::max(1, copies); ++k) {
        const int ch = takeChannel();
        // When channels run out, the buffer works with the copies it already has.
        if (ch < 0) break;
        b.channels.push_back(ch);
    }
}

void SdlSound::applyPan(int channel, int pan) {
    const ChannelVolumes v = panToChannelVolumes(pan);
    Mix_SetPanning(channel, v.left, v.right);
}

void SdlSound::play(SoundBuffer buffer, int pan) {
    auto it = buffers_.find(buffer);
    if (it == buffers_.end() || !it->second.chunk || it->second.channels.empty()) return;
    Buffer& b = it->second;
    // The choice depends on which copies are sounding now. A negative copy means the request is
    // dropped, leaving current, pan and starts untouched.
    const CopyChoice choice = chooseCopy(static_cast<int>(b.channels.size()), b.current,
                                         [&](int copy) { return Mix_Playing(b.channels[copy]) != 0; });
    if (choice.copy < 0) return;
    b.current = choice.nextCurrent;
    b.pan = clampPan(pan);
    const int ch = b.channels[static_cast<std::size_t>(choice.copy)];
    // Halting drops a channel's effects, so the pan is set after it, before playing.
    if (choice.stopFirst) Mix_HaltChannel(ch);
    applyPan(ch, b.pan);
    Mix_PlayChannel(ch, b.chunk, 0);
    ++b.starts;
}

void SdlSound::setPan(SoundBuffer buffer, int pan) {
    auto it = buffers_.find(buffer);
    if (it == buffers_.end()) return;
    Buffer& b = it->second;
    b.pan = clampPan(pan);
    // Silent copies are skipped, because play sets the pan again on each copy it starts. Copies
    // already sounding do move here, whereas play leaves the others at their old pan.
    for (int ch : b.channels) {
        if (Mix_Playing(ch)) applyPan(ch, b.pan);
    }
}

const SdlSound::Buffer* SdlSound::find(SoundBuffer buffer) const {
    auto it = buffers_.find(buffer);
    return it == buffers_.end() ? nullptr : &it->second;
}

int SdlSound::pan(SoundBuffer buffer) const {
    const Buffer* b = find(buffer);
    return b ? b->pan : 0;
}

void SdlSound::destroyBuffer(SoundBuffer buffer) {
    auto it = buffers_.find(buffer);
    if (it == buffers_.end()) return;
    // The channels must return to the list before the entry is erased, since nothing else records
    // that the buffer held them.
    for (int ch : it->second.channels) {
        Mix_HaltChannel(ch);
        freeChannels_.push_back(ch);
    }
    buffers_.erase(it);
}

bool SdlSound::holdsSound(SoundBuffer buffer) const {
    const Buffer* b = find(buffer);
    return b && b->chunk;
}

int SdlSound::copies(SoundBuffer buffer) const {
    const Buffer* b = find(buffer);
    return b ? static_cast<int>(b->channels.size()) : 0;
}

int SdlSound::soundingCopies(SoundBuffer buffer) const {
    const Buffer* b = find(buffer);
    if (!b) return 0;
    return static_cast<int>(std::count_if(b->channels.begin(), b->channels.end(),
                                          [](int ch) { return Mix_Playing(ch) != 0; }));
}

int SdlSound::starts(SoundBuffer buffer) const {
    const Buffer* b = find(buffer);
    return b ? b->starts : 0;
}

// Worked out from the stored pan, not read back from the mixer; an unknown buffer counts as pan 0.
ChannelVolumes SdlSound::channelVolumes(SoundBuffer buffer) const {
    return panToChannelVolumes(pan(buffer));
}

bool SdlSound::open(const std::string& name) {
    // The previous track is closed first, so a failed open leaves no music open.
    close();
    if (!device_ || name.find('/') != std::string::npos) return false;
    music_ = Mix_LoadMUS(musicFile(name).string().c_str());
    if (!music_) return false;
    // The mixer keeps the music volume from one track to the next, so the reset levels are also
    // sent to it.
    left_ = right_ = 100;
    musicPaused_ = false;
    applyMusicVolume();
    return true;
}

void SdlSound::close() {
    if (!music_) return;
    Mix_HaltMusic();
    Mix_FreeMusic(music_);
    music_ = nullptr;
    musicPaused_ = false;
}

// Mix_PlayingMusic also reports a paused track as playing, so musicPaused_ is needed to tell the
// two apart.
MusicState SdlSound::state() const {
    if (!music_) return MusicState::none;
    if (!Mix_PlayingMusic()) return MusicState::stopped;
    return musicPaused_ ? MusicState::paused : MusicState::playing;
}

// Continues a paused track where it was; a stopped or already playing one starts again from the
// beginning.
void SdlSound::play() {
    if (!music_) return;
    if (musicPaused_ && Mix_PlayingMusic()) {
        resume();
        return;
    }
    playFrom(0);
}

void SdlSound::playFrom(int positionMs) {
    if (!music_) return;
    musicPaused_ = false;
    Mix_HaltMusic();
    Mix_ResumeMusic();
    Mix_PlayMusic(music_, 0);
    // The mixer takes seconds, so 1500 ms becomes 1.5. The position acts on the playing track and
    // is therefore set after Mix_PlayMusic.
    if (positionMs > 0) Mix_SetMusicPosition(positionMs / 1000.0);
}

int SdlSound::positionMs() const {
    if (!music_) return 0;
    const double seconds = Mix_GetMusicPosition(music_);
    // The mixer answers with a negative number when it cannot tell the position; that is reported
    // as 0.
    return seconds > 0 ? static_cast<int>(seconds * 1000.0) : 0;
}

void SdlSound::pause() {
    // A track that has already ended is left alone, so musicPaused_ is not set for it.
    if (!music_ || !Mix_PlayingMusic()) return;
    Mix_PauseMusic();
    musicPaused_ = true;
}

void SdlSound::resume() {
    if (!music_) return;
    Mix_ResumeMusic();
    musicPaused_ = false;
}

void SdlSound::setLeftVolume(int volume) {
    // A level out of range is ignored, not clamped as in setVolume.
    if (!music_ || volume < 0 || volume > 100) return;
    left_ = volume;
    applyMusicVolume();
}

void SdlSound::setRightVolume(int volume) {
    if (!music_ || volume < 0 || volume > 100) return;
    right_ = volume;
    applyMusicVolume();
}

// SDL2_mixer has one music volume: the louder side sets it.
void SdlSound::applyMusicVolume() {
    // With left 30 and right 80 the louder side gives 80 * 128 / 100 = 102; lowering only the
    // quieter side changes nothing audible.
    Mix_VolumeMusic(std::max(left_, right_) * MIX_MAX_VOLUME / 100);
}

}  // namespace sanguo
