// The wave file reader on arbitrary bytes: whatever it accepts lies within
// the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sound/wave_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WaveInfo w;
    if (ParseWave(data, size, &w)) {
        if (w.formatTag != 1) std::abort();
        if (w.dataOffset > size || w.dataSize > size - w.dataOffset) std::abort();
    }
    return 0;
}
