/*
 * Builds the radial light masks and keeps the table of light sources. BuildLightMasks draws nested
 * ellipses through StampEllipseMax into one static buffer that g_lightMasks points into.
 * AddLightSource fills the shared slot table separately and does not touch the masks.
 */
#include "display/light.h"

namespace {

// Sums the sizes of the smaller masks, packing them back to back: mask 0 takes 21 * 20 = 420
// bytes, so mask 1 starts at 420.
constexpr i32 MaskOffset(i32 k) {
    return k == 0 ? 0 : MaskOffset(k - 1) + LightMaskBytes(k - 1);
}
constexpr i32 kMaskStorage = MaskOffset(kLightMaskCount);

u8 g_maskStorage[kMaskStorage];

void Plot(u8* mask, i32 gridBytes, i32 index, u8 v) {
    if (index < 0 || index >= gridBytes) return;
    if (mask[index] < v) mask[index] = v;
}

}  // namespace

u8* const g_lightMasks[kLightMaskCount] = {
    g_maskStorage + MaskOffset(0), g_maskStorage + MaskOffset(1), g_maskStorage + MaskOffset(2),
    g_maskStorage + MaskOffset(3), g_maskStorage + MaskOffset(4), g_maskStorage + MaskOffset(5),
    g_maskStorage + MaskOffset(6)};

LightSource g_lightSources[kLightSlots];

void StampEllipseMax(u8* mask, i32 gridBytes, i32 cx, i32 cy, i32 a, i32 b, u8 v) {
    const i32 w = 2 * cx;
    auto plot4 = [&](i32 x, i32 y) {
        Plot(mask, gridBytes, (cy + y) * w + cx + x, v);
        Plot(mask, gridBytes, (cy + y) * w + cx - x, v);
        Plot(mask, gridBytes, (cy - y) * w + cx + x, v);
        Plot(mask, gridBytes, (cy - y) * w + cx - x, v);
    };
    i32 x = 0;
    i32 y = b;
    const i32 a2 = a * a;
    const i32 b2 = b * b;
    i32 dx = 0;
    i32 dy = 2 * a2 * b;
    i32 p = b2 - a2 * b + (a2 >> 2);
    // Steps x while the outline is flatter than it is steep, then y below. With a = b = 2 the two
    // loops plot (0,2), (1,2), (2,1), (2,0), each mirrored into four quadrants.
    while (dx < dy) {
        plot4(x, y);
        if (p > 0) {
            y -= 1;
            dy -= 2 * a2;
            p -= dy;
        }
        x += 1;
        dx += 2 * b2;
        p += b2 + dx;
    }
    p += (3 * (a2 - b2)) / 2 - (dx + dy) / 2;
    while (y >= 0) {
        plot4(x, y);
        if (p < 0) {
            x += 1;
            dx += 2 * b2;
            p += dx;
        }
        y -= 1;
        dy -= 2 * a2;
        p += a2 - dy;
    }
}

void BuildLightMasks() {
    for (i32 k = 0; k < kLightMaskCount; ++k) {
        const i32 r = LightMaskRadius(k);
        const i32 bytes = LightMaskBytes(k);
        for (i32 n = r; n >= 1; --n) {
            const u8 v = static_cast<u8>(r - n + 1);
            StampEllipseMax(g_lightMasks[k], bytes, r, r, n, n, v);
            // The slightly flatter second ellipse fills gaps between neighbouring rings. At n = 1
            // it shrinks to the centre point, which gets the value r.
            StampEllipseMax(g_lightMasks[k], bytes, r, r, n, n - 1, v);
        }
    }
}

i32 AddLightSource(i32 owner, i32 x, i32 y, i32 size, u16 colour, i32 mode) {
    for (i32 i = 0; i < kLightSlots; ++i) {
        LightSource& s = g_lightSources[i];
        // A slot with the same owner is overwritten even while in use.
        if (s.owner != owner && s.inUse) continue;
        s.inUse = 1;
        s.owner = owner;
        s.size = size;
        s.x = x;
        s.y = y;
        s.colour = colour;
        s.mode = mode;
        return i;
    }
    return -1;
}
