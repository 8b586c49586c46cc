// Light masks and the light sources of the current frame. In light mode the
// map stamps each source's radial mask into the light grid before the
// darkening pass.
#pragma once
#include "platform/types.h"

// Seven radial masks, radius 10, 15, .. 40 (mask k has radius 10 + 5k). Mask
// R has 2R + 1 rows of 2R bytes (byte (x, y) at y * 2R + x, centre at column R
// of row R): 0 outside the outer ring, 1 on it, rising by one per ring to R
// in the centre. All zero until BuildLightMasks has run.
constexpr i32 kLightMaskCount = 7;
constexpr i32 LightMaskRadius(i32 k) {
    return 10 + 5 * k;
}
constexpr i32 LightMaskBytes(i32 k) {
    return (2 * LightMaskRadius(k) + 1) * 2 * LightMaskRadius(k);
}
extern u8* const g_lightMasks[kLightMaskCount];

void BuildLightMasks();

// Midpoint ellipse outline with centre (cx, cy) and semi-axes a (x) and b (y)
// into a byte grid with rows 2 * cx bytes wide, raising every plotted byte to
// at least v. Points outside the grid's `gridBytes` bytes are not plotted.
void StampEllipseMax(u8* mask, i32 gridBytes, i32 cx, i32 cy, i32 a, i32 b, u8 v);

struct LightSource {
    i32 owner;   // the caller's number for the light's owner
    i32 size;    // diameter in light cells: 20, 30, .. 80 (mask radius size / 2)
    u8 inUse;    // 1 while the slot holds a light
    i32 x;       // screen x of the centre
    i32 y;       // screen y of the centre
    u16 colour;  // kept for the caller; the light grid does not use it
    i32 mode;    // 0: the mask as it is; otherwise inverted
};

constexpr i32 kLightSlots = 300;
extern LightSource g_lightSources[kLightSlots];

// Puts the light into the first slot that carries the same owner (in use or
// not) or is free; returns the slot, or -1 when every slot is held by another
// owner (nothing is stored then).
i32 AddLightSource(i32 owner, i32 x, i32 y, i32 size, u16 colour, i32 mode);
