// Sound effects, MP3 music and MIDI. Volumes are hundredths of a decibel,
// -10000 (silent) to 0 (full), applied as a float gain. Without an audio
// device every call succeeds and does nothing.
#pragma once
#include <cstddef>

#include "platform/types.h"

namespace plat {

constexpr int kVolumeMin = -10000;
constexpr int kVolumeMax = 0;

// Gain for a volume in hundredths of a decibel: 10^(v / 2000); 0 at -10000.
float VolumeToGain(int hundredthsDb);

// Opens the audio device. False (and silence) when there is none.
bool AudioOpen();
void AudioClose();
bool AudioAvailable();

struct PcmFormat {
    int channels = 1;        // 1 or 2
    int bitsPerSample = 16;  // 8 (unsigned) or 16 (signed little-endian)
    int sampleRate = 22050;  // any rate
};

using SoundId = int;  // 0: none
// Copies the samples. Returns 0 for a format it cannot take.
SoundId SoundCreate(const PcmFormat& format, const void* data, std::size_t bytes);
void SoundDestroy(SoundId id);
// Plays from the start; a buffer already playing restarts.
bool SoundPlay(SoundId id);
bool SoundStop(SoundId id);
bool SoundIsPlaying(SoundId id);
// Refused (false) outside -10000..0.
bool SoundSetVolume(SoundId id, int hundredthsDb);

// One MP3 piece at a time.
bool MusicOpen(const char* path);  // Linux path; false when it cannot be read
bool MusicPlay();                  // plays once from the start
void MusicStop();                  // an explicit stop never counts as finished
void MusicClose();
bool MusicSetVolume(int hundredthsDb);
// True once after the piece has played to its end.
bool MusicPollFinished();

// MIDI files are loaded and kept, never played.
int MidiLoad(const char* path);  // handle > 0, or 0 when it cannot be read
void MidiRelease(int handle);

}  // namespace plat
