// The run-length frame walk on arbitrary token streams: every stream is
// validated as the loader does it, then drawn by every blit at a position and
// with a token count taken from the input, into buffers exactly the size of
// the work surface and the pick grid, once with the SSE2 loops and once with
// the AVX2 ones where the processor has them. With mode bit 6 built runs are
// cut into runs of one pixel, which leaves most frames without a run list, so
// the walks over the stream alone are drawn too.
#include <algorithm>
#include <cstring>
#include <vector>

#include "display/renderer.h"
#include "display/simd.h"
#include "display/sprite.h"

namespace {

struct Reader {
    const unsigned char* p;
    size_t n;
    u8 U8() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    u16 U16() { return static_cast<u16>(U8() | U8() << 8); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static std::vector<u16> surface(640 * 480);
    static std::vector<u32> grid(40 * 120);
    static CRenderer r;
    Reader in{data, size};
    const u8 mode = in.U8();
    const i32 w = 1 + in.U8() % 200 + (mode & 2 ? 500 : 0);
    const i32 h = 1 + in.U8() % 120;
    const u16 key = (mode & 4) ? in.U16() : 0xF81F;
    const i32 x = static_cast<i16>(in.U16()) % 1400;
    const i32 y = static_cast<i16>(in.U16()) % 1100;
    const u8 lmode = in.U8();
    r.SetPixelFormat(mode & 8 ? 15 : 16);
    r.SetClipRect(0, 0, 640, mode & 16 ? 420 : 480);

    std::vector<u16> tokens;
    if (mode & 1) {
        // Raw tokens.
        while (in.n >= 2) tokens.push_back(in.U16());
    } else {
        // Runs built from the input, a byte per run; with mode bit 5 the runs
        // are cut to fit their rows, so most such streams are valid.
        const bool fit = mode & 32;
        i32 filled = 0;
        while (in.n > 0) {
            const u8 b = in.U8();
            u16 n = static_cast<u16>(b & 0x3F);
            if (fit) {
                n = static_cast<u16>(std::min<i32>(n, w - filled));
                filled = filled + n >= w ? 0 : filled + n;
            }
            if (b & 0x80) {
                tokens.push_back(key);
                tokens.push_back(n);
            } else {
                if (n == key) n = 0;  // such a length would read as a marker
                if (mode & 64 && key != 1) {
                    for (u16 i = 0; i < n; ++i)
                        tokens.insert(tokens.end(), {1, static_cast<u16>(b * 0x0101 + i)});
                    continue;
                }
                tokens.push_back(n);
                for (u16 i = 0; i < n; ++i) tokens.push_back(static_cast<u16>(b * 0x0101 + i));
            }
        }
    }
    CSprite f;
    f.Create(static_cast<i32>(tokens.size()), 1);
    if (!tokens.empty()) std::memcpy(f.pixels, tokens.data(), tokens.size() * 2);
    f.width = w;
    f.height = h;
    f.SetColorKey(key);
    f.ValidateStream(static_cast<i32>(tokens.size()));
    const i32 all = static_cast<i32>(tokens.size());
    const i32 L = lmode < 128 ? all : lmode < 192 ? (all * (lmode - 128)) / 64 : all + lmode;

    u16* d = surface.data();
    for (const simd::Level level : {simd::Level::kSse2, simd::Level::kAvx2}) {
        if (level == simd::Level::kAvx2 && !simd::CpuHasAvx2()) break;
        simd::SetLevel(level);
        r.BlitRle(d, f, x, y, L, 640);
        r.BlitRleFrom(d, f, x, y, lmode % 7, L, 640);
        r.BlitRleHalf(d, f, x, y, L, 640);
        r.BlitRleTint(d, f, x, y, 0x1234, L, 640);
        r.BlitRleTable(d, f, x, y, L, 640);
    }
    r.StampPickGrid(grid.data(), f, x, y, L, 1, 640);
    return 0;
}
