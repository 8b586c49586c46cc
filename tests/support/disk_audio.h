// Reading what SDL's disk audio driver recorded (44,100 Hz, 16-bit stereo,
// as the sound service opens the device).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "platform/types.h"

namespace testsupport {

// Sounding stretches of a recording: [first frame, end frame, peak], a
// stretch ending after `quietFrames` silent frames.
struct Burst {
    std::size_t begin, end;
    int peak;
};

inline std::vector<Burst> Bursts(const std::vector<u8>& raw, std::size_t quietFrames = 2205) {
    std::vector<Burst> out;
    std::size_t quiet = quietFrames;
    for (std::size_t f = 0; f + 1 <= raw.size() / 4; ++f) {
        int peak = 0;
        for (int c = 0; c < 2; ++c) {
            std::size_t i = f * 4 + c * 2;
            auto v = static_cast<i16>(raw[i] | (raw[i + 1] << 8));
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        }
        if (peak > 0) {
            if (quiet >= quietFrames) out.push_back({f, f + 1, 0});
            out.back().end = f + 1;
            out.back().peak = std::max(out.back().peak, peak);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return out;
}

}  // namespace testsupport
