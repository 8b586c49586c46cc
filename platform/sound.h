// Sound effects, MP3 music and MIDI. Volumes are hundredths of a decibel,
// -10000 (silent) to 0 (full), applied as a float gain. Without an audio
// device every call succeeds and does nothing.
//
// Effects are mixed by this layer itself into the device stream (44,100 Hz,
// 16-bit stereo), so every volume step is heard; music is decoded by
// SDL_mixer and scaled by the same gain. The headless back end has no device:
// it keeps the buffers and logs every play.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

constexpr int kVolumeMin = -10000;
constexpr int kVolumeMax = 0;

// Gain for a volume in hundredths of a decibel: 10^(v / 2000); 0 at -10000.
float VolumeToGain(int hundredthsDb);

// Opens the audio device: with the SDL back end the SDL audio subsystem
// (SDL_AUDIODRIVER and the like apply), with the headless one the play log.
// False (and silence) when there is none. Safe to call again while open.
bool AudioOpen();
// Closes the device; buffers, MIDI data and volumes are kept. Safe from any
// thread and more than once; never shuts SDL itself down.
void AudioClose();
bool AudioAvailable();

struct PcmFormat {
    int channels = 1;        // 1 or 2
    int bitsPerSample = 16;  // 8 (unsigned) or 16 (signed little-endian)
    int sampleRate = 22050;  // 1,000..192,000
};

using SoundId = int;  // 0: none
// Copies the samples (whole frames only). Returns 0 for a format it cannot
// take. `label` names the buffer in the headless play log (default: its id).
SoundId SoundCreate(const PcmFormat& format, const void* data, std::size_t bytes,
                    const char* label = nullptr);
void SoundDestroy(SoundId id);
// Plays from the start, once or looping; a buffer already playing restarts.
bool SoundPlay(SoundId id, bool loop = false);
bool SoundStop(SoundId id);
bool SoundIsPlaying(SoundId id);
// Refused (false) outside -10000..0.
bool SoundSetVolume(SoundId id, int hundredthsDb);
int SoundGetVolume(SoundId id);  // 0 for an unknown buffer

// One MP3 piece at a time.
bool MusicOpen(const char* path);  // Linux path; false when it cannot be read
bool MusicPlay();                  // plays once from the start
void MusicStop();                  // an explicit stop never counts as finished
void MusicClose();
bool MusicIsOpen();
bool MusicSetVolume(int hundredthsDb);
int MusicGetVolume();
// True once after the piece has played to its end.
bool MusicPollFinished();

// MIDI files are loaded and kept, never played.
int MidiLoad(const char* path);  // handle > 0, or 0 when it cannot be read or is not MIDI
void MidiRelease(int handle);
int MidiCount();  // handles held

// The sound lines of the headless log ("sound play LABEL VOLUME", "music
// play NAME", "music stop"); clearing it clears the headless log.
std::vector<std::string> SoundLog();
void SoundClearLog();

}  // namespace plat
