// Placeholder until the sound service lands: silence.
#include "platform/sound.h"

#include <cmath>

namespace plat {
float VolumeToGain(int v) {
    if (v <= kVolumeMin) return 0.0f;
    if (v >= kVolumeMax) return 1.0f;
    return std::pow(10.0f, static_cast<float>(v) / 2000.0f);
}
bool AudioOpen() {
    return false;
}
void AudioClose() {}
bool AudioAvailable() {
    return false;
}
SoundId SoundCreate(const PcmFormat&, const void*, std::size_t) {
    return 0;
}
void SoundDestroy(SoundId) {}
bool SoundPlay(SoundId) {
    return true;
}
bool SoundStop(SoundId) {
    return true;
}
bool SoundIsPlaying(SoundId) {
    return false;
}
bool SoundSetVolume(SoundId, int v) {
    return v >= kVolumeMin && v <= kVolumeMax;
}
bool MusicOpen(const char*) {
    return false;
}
bool MusicPlay() {
    return true;
}
void MusicStop() {}
void MusicClose() {}
bool MusicSetVolume(int v) {
    return v >= kVolumeMin && v <= kVolumeMax;
}
bool MusicPollFinished() {
    return false;
}
int MidiLoad(const char*) {
    return 0;
}
void MidiRelease(int) {}
}  // namespace plat
