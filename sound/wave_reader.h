// Reads the PCM wave files of the sound effects: a RIFF file of form "WAVE"
// with a "fmt " chunk and, after it, a "data" chunk.
#pragma once
#include <cstddef>

#include "platform/types.h"

struct WaveInfo {
    u16 formatTag = 0;
    u16 channels = 0;
    u32 sampleRate = 0;
    u32 bytesPerSecond = 0;
    u16 blockAlign = 0;
    u16 bitsPerSample = 0;
    std::size_t dataOffset = 0;  // of the samples in the file
    std::size_t dataSize = 0;
};

// Finds the "WAVE" RIFF chunk, its "fmt " chunk (16 bytes or more; the format
// tag must be 1, PCM) and the first "data" chunk after it. Chunks are skipped
// by their size plus the pad byte of an odd size. False for a file that is
// truncated, not PCM, or whose data chunk claims more than the file holds;
// nothing past `size` is read.
bool ParseWave(const u8* bytes, std::size_t size, WaveInfo* out);
