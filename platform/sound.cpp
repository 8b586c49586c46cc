// The sound service. With the SDL back end SDL_mixer owns the device and
// decodes the music; the effects are mixed here, in SDL_mixer's post-mix
// hook, with float gains, and the same hook scales the music (the only thing
// SDL_mixer itself mixes, at its full volume) by the music gain.
//
// Locks: g_control guards the device and the music state and is never taken
// on the audio thread; g_buffersLock guards the buffers and is taken by the
// mix. No SDL_mixer call is made while g_buffersLock is held, because the mix
// runs with SDL's device lock held and then takes g_buffersLock.
#include "platform/sound.h"

#include "platform/headless.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/clock.h"
#include "platform/platform.h"

namespace plat {
namespace {

// The device is opened with this rate and SoundCreate converts every effect to it, so the mix
// never resamples.
constexpr int kMixRate = 44100;
constexpr int kMixChannels = 2;
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 192000;
// Longest effect kept, in output frames (five minutes).
constexpr std::size_t kMaxFrames = static_cast<std::size_t>(kMixRate) * 300;

// None holds before AudioOpen and after AudioClose. Headless opens no audio device: plays are
// logged and timed by the clock.
enum class Device { None, Sdl, Headless };

// The samples stay unchanged once the buffer is in g_buffers. The play state is changed by callers
// and by the audio thread, so both hold g_buffersLock. While headless no mix runs and pos does not
// advance; startMs and lengthMs tell when the sound ends.
struct Buffer {
    std::vector<i16> samples;  // interleaved stereo at kMixRate
    std::size_t frames = 0;
    std::size_t pos = 0;  // next frame to mix
    bool playing = false;
    bool loop = false;
    int volume = 0;
    // Derived from volume in SoundSetVolume, which spares the mix a pow call.
    float gain = 1.0f;
    std::string label;
    u32 startMs = 0;  // headless: when the play began
    u32 lengthMs = 0;
};

std::mutex g_control;
Device g_device = Device::None;

std::mutex g_buffersLock;
std::unordered_map<SoundId, std::unique_ptr<Buffer>> g_buffers;
// Starts at 1 because SoundCreate returns 0 for failure.
SoundId g_nextSound = 1;
// Grows to the largest block seen and is then reused, so the audio thread seldom allocates.
std::vector<float> g_mixScratch;  // used by the mix only

// Music state (under g_control, except the atomics the audio thread touches).
std::string g_musicPath;
Mix_Music* g_mixMusic = nullptr;
bool g_musicPlaying = false;  // headless: a play began and no stop since
// Atomic because the mix reads it without g_control, which the audio thread must not take.
std::atomic<float> g_musicGain{1.0f};
int g_musicVolume = 0;
// Set by OnMusicFinished, taken by MusicPollFinished, and dropped by a halt.
std::atomic<bool> g_musicFinished{false};
std::atomic<bool> g_haltingMusic{false};

std::mutex g_midiLock;
std::unordered_map<int, std::string> g_midi;
int g_nextMidi = 1;

// Stops the audio thread before the buffers above are destroyed at exit.
struct CloseAtExit {
    // Statics in one source file are destroyed in reverse order of definition, so this object has
    // to stay below the buffers, the locks and the music state that AudioClose uses.
    ~CloseAtExit() { AudioClose(); }
} g_closeAtExit;

// Plays go to the back end's log of what was seen and heard.
void AppendLog(std::string line) {
    headless::AppendLog(std::move(line));
}

bool HeadlessWanted() {
    // Before the platform is initialised there is no back end to ask, so the environment decides.
    if (IsInitialised()) return CurrentBackend() == Backend::Headless;
    const char* e = std::getenv("VELMORA_BACKEND");
    return e && std::strcmp(e, "headless") == 0;
}

std::string BaseName(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Readable(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// Runs on the audio thread after SDL_mixer has written the music.
void PostMix(void*, Uint8* stream, int len) {
    i16* out = reinterpret_cast<i16*>(stream);
    const std::size_t n = static_cast<std::size_t>(len) / sizeof(i16);
    const float musicGain = g_musicGain.load(std::memory_order_relaxed);
    // Held for the whole block, so SoundDestroy cannot free samples while they are being read.
    std::lock_guard<std::mutex> lock(g_buffersLock);
    if (g_mixScratch.size() < n) g_mixScratch.resize(n);
    float* acc = g_mixScratch.data();
    // Summing in float lets loud sounds exceed the 16-bit range for a while; clipping happens
    // once, at the end.
    for (std::size_t i = 0; i < n; ++i) acc[i] = static_cast<float>(out[i]) * musicGain;
    const std::size_t outFrames = n / kMixChannels;
    for (auto& [id, b] : g_buffers) {
        // An empty looping buffer would keep the loop below running forever, as take would stay 0.
        if (!b->playing || b->frames == 0) continue;
        std::size_t f = 0;
        while (f < outFrames && b->playing) {
            // Takes what fits in the block or what is left of the sound, whichever is less. For a
            // 1000-frame loop at pos 900 and a 1024-frame block, the first pass takes 100 and
            // wraps, the second takes 924.
            std::size_t take = std::min(outFrames - f, b->frames - b->pos);
            const i16* src = b->samples.data() + b->pos * kMixChannels;
            float* dst = acc + f * kMixChannels;
            for (std::size_t i = 0; i < take * kMixChannels; ++i) {
                dst[i] += static_cast<float>(src[i]) * b->gain;
            }
            f += take;
            b->pos += take;
            if (b->pos >= b->frames) {
                b->pos = 0;
                if (!b->loop) b->playing = false;
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        float v = std::nearbyint(acc[i]);
        // A sum of 40000 becomes 32767; converting it without the clamp would not give a usable
        // sample.
        out[i] = static_cast<i16>(std::clamp(v, -32768.0f, 32767.0f));
    }
}

// SDL_mixer calls this when a piece ends by itself (audio thread) and inside
// Mix_HaltMusic (caller's thread); only the first counts as finished.
void OnMusicFinished() {
    if (!g_haltingMusic.load()) g_musicFinished.store(true);
}

// The caller holds g_control. The flag is up around Mix_HaltMusic because that call runs the
// finished hook. Clearing g_musicFinished last also drops a natural end that was not polled yet,
// so a stopped piece is not reported later.
void HaltMusicLocked() {
    if (g_device == Device::Sdl) {
        g_haltingMusic.store(true);
        Mix_HaltMusic();
        g_haltingMusic.store(false);
    }
    g_musicPlaying = false;
    g_musicFinished.store(false);
}

// The caller holds g_control. g_musicPath is left alone: AudioClose relies on that, so that
// MusicPlay can load the piece again after a reopen.
void FreeMusicLocked() {
    HaltMusicLocked();
    if (g_mixMusic) {
        Mix_FreeMusic(g_mixMusic);
        g_mixMusic = nullptr;
    }
}

// The caller holds g_buffersLock, and the pointer is good only while it does, since SoundDestroy
// may free the buffer afterwards.
Buffer* Find(SoundId id) {
    auto it = g_buffers.find(id);
    return it == g_buffers.end() ? nullptr : it->second.get();
}

}  // namespace

// Treats v as hundredths of a decibel: between the limits, -2000 is -20 dB and gives 10^-1 = 0.1.
// The lower limit is forced to exact silence, which the formula would only approach.
float VolumeToGain(int v) {
    if (v <= kVolumeMin) return 0.0f;
    if (v >= kVolumeMax) return 1.0f;
    return std::pow(10.0f, static_cast<float>(v) / 2000.0f);
}

// Opening twice is harmless, but opens are not counted: a single AudioClose closes the device.
bool AudioOpen() {
    std::lock_guard<std::mutex> lock(g_control);
    if (g_device != Device::None) return true;
    if (HeadlessWanted()) {
        g_device = Device::Headless;
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    Mix_Init(MIX_INIT_MP3);  // without the decoder, music stays silent
    // The final 0 allows no change of format, so SDL converts for the hardware if need be and
    // PostMix can rely on 16-bit stereo at kMixRate.
    if (Mix_OpenAudioDevice(kMixRate, AUDIO_S16SYS, kMixChannels, 1024, nullptr, 0) != 0) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // The effects bypass SDL_mixer's channels, so none are needed.
    Mix_AllocateChannels(0);
    Mix_VolumeMusic(MIX_MAX_VOLUME);
    Mix_HookMusicFinished(OnMusicFinished);
    Mix_SetPostMix(PostMix, nullptr);
    g_device = Device::Sdl;
    return true;
}

void AudioClose() {
    std::lock_guard<std::mutex> lock(g_control);
    if (g_device == Device::None) return;
    if (g_device == Device::Sdl) {
        FreeMusicLocked();
        Mix_HookMusicFinished(nullptr);
        Mix_SetPostMix(nullptr, nullptr);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    g_musicPlaying = false;
    g_musicFinished.store(false);
    g_device = Device::None;
    // Taken only after the last SDL_mixer call, to keep the lock order. The sounds themselves
    // survive, stopped and rewound, and can be played after another AudioOpen.
    std::lock_guard<std::mutex> bl(g_buffersLock);
    for (auto& [id, b] : g_buffers) {
        b->playing = false;
        b->pos = 0;
    }
}

bool AudioAvailable() {
    std::lock_guard<std::mutex> lock(g_control);
    return g_device != Device::None;
}

// Converts the PCM once, up front, so the mix only has to scale and add. It needs no open device,
// and gives 0 for input it refuses. g_buffersLock is taken only at the end, so a long conversion
// does not hold up the audio thread.
SoundId SoundCreate(const PcmFormat& format, const void* data, std::size_t bytes,
                    const char* label) {
    if (format.channels != 1 && format.channels != 2) return 0;
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16) return 0;
    if (format.sampleRate < kMinRate || format.sampleRate > kMaxRate) return 0;
    const std::size_t frameBytes =
        static_cast<std::size_t>(format.channels) * (format.bitsPerSample / 8);
    // Rounds down, dropping a partial last frame: 10 bytes of 16-bit stereo count as 2 frames.
    const std::size_t inFrames = bytes / frameBytes;
    if (inFrames == 0 || !data) return 0;
    // Estimates the converted length, with one frame for rounding, before any memory is allocated:
    // 11025 frames at 22050 Hz give 22051.
    const std::size_t expected =
        inFrames * kMixRate / static_cast<std::size_t>(format.sampleRate) + 1;
    if (expected > kMaxFrames) return 0;

    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB,
                          static_cast<Uint8>(format.channels), format.sampleRate, AUDIO_S16SYS,
                          kMixChannels, kMixRate) < 0) {
        return 0;
    }
    const std::size_t inBytes = inFrames * frameBytes;
    // SDL converts in place, and len_mult says how much larger than the input the data may grow on
    // the way.
    const std::size_t work = inBytes * static_cast<std::size_t>(std::max(cvt.len_mult, 1));
    // cvt.len is an int, so larger sizes could not be passed on.
    if (work > static_cast<std::size_t>(INT_MAX)) return 0;
    std::vector<u8> conv(work);
    std::memcpy(conv.data(), data, inBytes);
    cvt.len = static_cast<int>(inBytes);
    cvt.buf = conv.data();
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return 0;
    // When the input already has the mix format, SDL has nothing to do and len_cvt is not used.
    const std::size_t outBytes = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : inBytes;
    auto b = std::make_unique<Buffer>();
    b->samples.resize(outBytes / sizeof(i16));
    std::memcpy(b->samples.data(), conv.data(), b->samples.size() * sizeof(i16));
    b->frames = b->samples.size() / kMixChannels;
    // Keeps samples.size() equal to frames * kMixChannels, which the mix relies on for its bounds.
    b->samples.resize(b->frames * kMixChannels);
    if (b->frames == 0) return 0;
    b->lengthMs = static_cast<u32>(inFrames * 1000 / static_cast<std::size_t>(format.sampleRate));
    // With a length of 0 a very short sound would count as ended at once when headless.
    if (b->lengthMs == 0) b->lengthMs = 1;

    std::lock_guard<std::mutex> lock(g_buffersLock);
    SoundId id = g_nextSound++;
    b->label = label ? std::string(label) : std::to_string(id);
    g_buffers.emplace(id, std::move(b));
    return id;
}

void SoundDestroy(SoundId id) {
    std::lock_guard<std::mutex> lock(g_buffersLock);
    g_buffers.erase(id);
}

// Playing a sound again restarts it from the beginning. The device is copied under g_control and
// that lock released before g_buffersLock is taken, so the two are not nested here.
bool SoundPlay(SoundId id, bool loop) {
    Device device;
    {
        std::lock_guard<std::mutex> lock(g_control);
        device = g_device;
    }
    std::string line;
    {
        std::lock_guard<std::mutex> lock(g_buffersLock);
        Buffer* b = Find(id);
        if (!b) return false;
        // Without a device the call succeeds but starts nothing, so SoundIsPlaying stays false.
        if (device == Device::None) return true;
        b->pos = 0;
        b->loop = loop;
        b->playing = true;
        b->startMs = TimeGetTime();
        if (device == Device::Headless) {
            line = "sound play " + b->label + " " + std::to_string(b->volume);
        }
    }
    // Logged after g_buffersLock is released, so the mix does not wait for the log.
    if (!line.empty()) AppendLog(std::move(line));
    return true;
}

bool SoundStop(SoundId id) {
    std::lock_guard<std::mutex> lock(g_buffersLock);
    Buffer* b = Find(id);
    if (!b) return false;
    b->playing = false;
    b->pos = 0;
    return true;
}

bool SoundIsPlaying(SoundId id) {
    bool headless;
    {
        std::lock_guard<std::mutex> lock(g_control);
        headless = g_device == Device::Headless;
    }
    std::lock_guard<std::mutex> lock(g_buffersLock);
    Buffer* b = Find(id);
    if (!b || !b->playing) return false;
    // No mix clears the flag when headless, so the end is noticed here: a 250 ms sound started at
    // 1000 reads as stopped from 1250 on.
    if (headless && !b->loop && TimeGetTime() - b->startMs >= b->lengthMs) b->playing = false;
    return b->playing;
}

// Values outside the limits are refused, not clamped. A sound that is playing changes from the
// next mixed block.
bool SoundSetVolume(SoundId id, int v) {
    if (v < kVolumeMin || v > kVolumeMax) return false;
    std::lock_guard<std::mutex> lock(g_buffersLock);
    Buffer* b = Find(id);
    if (!b) return false;
    b->volume = v;
    b->gain = VolumeToGain(v);
    return true;
}

int SoundGetVolume(SoundId id) {
    std::lock_guard<std::mutex> lock(g_buffersLock);
    Buffer* b = Find(id);
    // An unknown id also gives 0, the same as a new sound's volume.
    return b ? b->volume : 0;
}

// The old piece is released first, so a failed open leaves no music open. The path is stored last:
// a non-empty g_musicPath is what MusicIsOpen and MusicPlay take as open. Without the SDL device
// the file is only checked for being readable.
bool MusicOpen(const char* path) {
    std::lock_guard<std::mutex> lock(g_control);
    FreeMusicLocked();
    g_musicPath.clear();
    if (!path || !Readable(path)) return false;
    if (g_device == Device::Sdl) {
        g_mixMusic = Mix_LoadMUS(path);
        if (!g_mixMusic) return false;
    }
    g_musicPath = path;
    return true;
}

bool MusicPlay() {
    std::lock_guard<std::mutex> lock(g_control);
    if (g_musicPath.empty()) return false;
    // Drops an unpolled end of the previous play, which would otherwise be taken for the end of
    // this one.
    HaltMusicLocked();
    switch (g_device) {
        case Device::None:
            return true;
        case Device::Headless:
            g_musicPlaying = true;
            AppendLog("music play " + BaseName(g_musicPath));
            return true;
        case Device::Sdl:
            // Nothing is loaded yet if the piece was opened before the device, or if the device
            // was closed and opened again since.
            if (!g_mixMusic) g_mixMusic = Mix_LoadMUS(g_musicPath.c_str());
            return g_mixMusic && Mix_PlayMusic(g_mixMusic, 1) == 0;
    }
    return false;
}

void MusicStop() {
    std::lock_guard<std::mutex> lock(g_control);
    // Read before the halt clears it, so that stopping when nothing plays logs no line.
    bool wasPlaying = g_musicPlaying;
    HaltMusicLocked();
    if (g_device == Device::Headless && wasPlaying) AppendLog("music stop");
}

void MusicClose() {
    std::lock_guard<std::mutex> lock(g_control);
    FreeMusicLocked();
    g_musicPath.clear();
}

bool MusicIsOpen() {
    std::lock_guard<std::mutex> lock(g_control);
    return !g_musicPath.empty();
}

bool MusicSetVolume(int v) {
    if (v < kVolumeMin || v > kVolumeMax) return false;
    std::lock_guard<std::mutex> lock(g_control);
    g_musicVolume = v;
    // Works without a device too; the gain is kept and PostMix picks it up at its next block.
    g_musicGain.store(VolumeToGain(v));
    return true;
}

int MusicGetVolume() {
    std::lock_guard<std::mutex> lock(g_control);
    return g_musicVolume;
}

bool MusicPollFinished() {
    // Reads and clears in one step, so each end is reported once and one that arrives meanwhile is
    // not lost. When headless the flag is never raised.
    return g_musicFinished.exchange(false);
}

// Keeps the whole file in memory under a new handle. Handles start at 1, as 0 means failure.
int MidiLoad(const char* path) {
    if (!path) return 0;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    std::string bytes;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
    // A standard MIDI file starts with its 14-byte "MThd" header chunk.
    if (bytes.size() < 14 || bytes.compare(0, 4, "MThd") != 0) return 0;
    std::lock_guard<std::mutex> lock(g_midiLock);
    int handle = g_nextMidi++;
    g_midi.emplace(handle, std::move(bytes));
    return handle;
}

void MidiRelease(int handle) {
    std::lock_guard<std::mutex> lock(g_midiLock);
    g_midi.erase(handle);
}

int MidiCount() {
    std::lock_guard<std::mutex> lock(g_midiLock);
    return static_cast<int>(g_midi.size());
}

// The back end's log can hold other lines too, so only those with the prefixes written by
// SoundPlay, MusicPlay and MusicStop are picked.
std::vector<std::string> SoundLog() {
    std::vector<std::string> out;
    for (std::string& line : headless::Log())
        if (line.rfind("sound ", 0) == 0 || line.rfind("music ", 0) == 0)
            out.push_back(std::move(line));
    return out;
}

void SoundClearLog() {
    headless::ClearLog();
}

}  // namespace plat
