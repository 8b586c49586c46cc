// Helpers for the renderer tests: keyed images encoded as run-length frames,
// a guarded 640x480 surface, and the frame walk written plainly, pixel by
// pixel, as the reference the renderer's fast loops are checked against.
#pragma once
#include <algorithm>
#include <cstring>
#include <vector>

#include "display/renderer.h"
#include "display/sprite.h"
#include "platform/types.h"

namespace rtest {

struct Image {
    i32 w = 0, h = 0;
    std::vector<u16> px;     // colours
    std::vector<u8> opaque;  // 1 opaque, 0 transparent
    u16& At(i32 x, i32 y) { return px[y * w + x]; }
    bool Opaque(i32 x, i32 y) const { return opaque[y * w + x] != 0; }
};

// Encodes an image with key K (K >= 2). Opaque runs whose length equals K are split;
// `zeroRuns` inserts harmless zero-length runs now and then.
inline std::vector<u16> Encode(const Image& im, u16 K, bool zeroRuns = false) {
    std::vector<u16> s;
    for (i32 y = 0; y < im.h; ++y) {
        i32 x = 0;
        while (x < im.w) {
            const bool op = im.Opaque(x, y);
            i32 e = x;
            while (e < im.w && im.Opaque(e, y) == op && e - x < 60000) ++e;
            if (zeroRuns && ((x * 7 + y * 13) % 11) == 0) {
                s.push_back(K);
                s.push_back(0);
            }
            if (!op) {
                s.push_back(K);
                s.push_back(static_cast<u16>(e - x));
            } else {
                i32 at = x;
                while (at < e) {
                    i32 n = e - at;
                    if (n == K) n -= 1;
                    s.push_back(static_cast<u16>(n));
                    for (i32 i = 0; i < n; ++i) s.push_back(im.px[y * im.w + at + i]);
                    at += n;
                }
            }
            x = e;
        }
    }
    return s;
}

// A frame holding `tokens`, validated for `tokens.size()` tokens.
inline void MakeFrame(CSprite& f, const std::vector<u16>& tokens, i32 w, i32 h, u16 K) {
    f.Recreate(static_cast<i32>(std::max<size_t>(tokens.size(), 1)), 1);
    std::copy(tokens.begin(), tokens.end(), f.pixels);
    f.width = w;
    f.height = h;
    f.SetColorKey(K);
    f.ValidateStream(static_cast<i32>(tokens.size()));
}

// 640x480 pixels with guard rows above and below.
struct Surface {
    static constexpr i32 kPitch = 640, kRows = 480, kGuard = 2;
    std::vector<u16> buf;
    explicit Surface(u16 fill = 0x1234) : buf(kPitch * (kRows + 2 * kGuard), fill) {}
    u16* Pixels() { return buf.data() + kPitch * kGuard; }
    u16 At(i32 x, i32 y) const { return buf[kPitch * (kGuard + y) + x]; }
    bool GuardsIntact(u16 fill) const {
        for (i32 i = 0; i < kPitch * kGuard; ++i)
            if (buf[i] != fill || buf[buf.size() - 1 - i] != fill) return false;
        return true;
    }
};

// The walk shared by all blits, pixel by pixel. `pixel(px, py, s)` gets every
// visible opaque pixel; `gap()` every transparent run; `row(drawnRow)` each
// drawn row's start.
template <class Pixel, class Gap, class Row>
void ReferenceWalk(const CRenderer& r, const std::vector<u16>& S, i32 L, i32 W, i32 H, u16 K, i32 x,
                   i32 y, i32 firstRow, i32 pitch, Pixel pixel, Gap gap, Row rowStart) {
    if (W <= 0 || H <= 0) return;
    if (x >= r.clipMaxX || y >= r.clipMaxY || i64{x} + W < r.clipMinX || i64{y} + H < r.clipMinY)
        return;
    const i64 Lr = std::min<i64>(L, static_cast<i64>(S.size()));
    const i64 skip = std::max(firstRow, 0) + (y < 0 ? -i64{y} : 0);
    i64 i = 0, dy = std::max(y, 0);
    i32 drawn = 0;
    for (i64 row = 0; row < H; ++row) {
        const bool draw = row >= skip;
        if (draw && dy >= r.clipMaxY) return;
        if (draw) rowStart(drawn);
        i64 c = 0;
        while (c < W) {
            if (i >= Lr) return;
            const u16 t = S[i++];
            if (t == K) {
                if (i >= Lr) return;
                c += S[i++];
                if (draw) gap();
            } else {
                if (t > Lr - i) return;
                for (i64 k = 0; k < t; ++k) {
                    const i64 px = x + c + k;
                    if (draw && px >= 0 && px < pitch)
                        pixel(static_cast<i32>(px), static_cast<i32>(dy), S[i + k]);
                }
                i += t;
                c += t;
            }
        }
        if (draw) {
            ++dy;
            ++drawn;
        }
    }
}

// The per-channel blend, written from its definition.
inline u16 ReferenceBlend(u8 depth, u16 d, u16 s) {
    auto dodge = [](u32 a, u32 b) {
        return std::min<u32>(31, static_cast<u32>(static_cast<double>(a) * 32.0 / (32 - b)));
    };
    if (depth == 15) {
        return static_cast<u16>(dodge(d & 31, s & 31) | dodge((d >> 5) & 31, (s >> 5) & 31) << 5 |
                                dodge((d >> 10) & 31, (s >> 10) & 31) << 10);
    }
    auto add = [](u32 a, u32 b) { return std::min<u32>(31, a + b); };
    return static_cast<u16>(add(d & 31, s & 31) | add((d >> 6) & 31, (s >> 6) & 31) << 6 |
                            add((d >> 11) & 31, (s >> 11) & 31) << 11);
}

}  // namespace rtest
