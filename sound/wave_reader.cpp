#include "sound/wave_reader.h"

#include <cstring>

namespace {

u32 Le32(const u8* p) {
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}

u16 Le16(const u8* p) {
    return static_cast<u16>(p[0] | p[1] << 8);
}

struct Chunk {
    std::size_t body = 0;  // offset of the chunk's contents
    std::size_t size = 0;  // as the header claims
};

// Finds the chunk `id` among those from `pos` up to `end`; `pos` moves past
// it. A chunk header that does not fit ends the search.
bool FindChunk(const u8* bytes, std::size_t* pos, std::size_t end, const char* id, Chunk* out) {
    while (*pos <= end && end - *pos >= 8) {
        const u8* h = bytes + *pos;
        std::size_t size = Le32(h + 4);
        std::size_t body = *pos + 8;
        std::size_t room = end - body;
        std::size_t skip = size + (size & 1);
        if (std::memcmp(h, id, 4) == 0) {
            out->body = body;
            out->size = size;
            *pos = skip <= room ? body + skip : end;
            return true;
        }
        if (skip > room) return false;
        *pos = body + skip;
    }
    return false;
}

}  // namespace

bool ParseWave(const u8* bytes, std::size_t size, WaveInfo* out) {
    if (!bytes || !out) return false;
    // The RIFF chunk of form "WAVE" among the file's top-level chunks.
    std::size_t pos = 0;
    Chunk riff;
    for (;;) {
        if (!FindChunk(bytes, &pos, size, "RIFF", &riff)) return false;
        if (riff.size >= 4 && size - riff.body >= 4 &&
            std::memcmp(bytes + riff.body, "WAVE", 4) == 0)
            break;
    }
    // A RIFF size past the end of the file is cut to the file.
    std::size_t end = riff.size <= size - riff.body ? riff.body + riff.size : size;
    pos = riff.body + 4;

    Chunk fmt;
    if (!FindChunk(bytes, &pos, end, "fmt ", &fmt)) return false;
    if (fmt.size < 16 || fmt.size > end - fmt.body) return false;
    const u8* f = bytes + fmt.body;
    WaveInfo info;
    info.formatTag = Le16(f);
    info.channels = Le16(f + 2);
    info.sampleRate = Le32(f + 4);
    info.bytesPerSecond = Le32(f + 8);
    info.blockAlign = Le16(f + 12);
    info.bitsPerSample = Le16(f + 14);
    if (info.formatTag != 1) return false;

    Chunk data;
    if (!FindChunk(bytes, &pos, end, "data", &data)) return false;
    if (data.size > end - data.body) return false;
    info.dataOffset = data.body;
    info.dataSize = data.size;
    *out = info;
    return true;
}
