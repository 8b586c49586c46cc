// The object-file loader on arbitrary file contents: the first byte picks
// the colour format. Every stored frame is then walked the way the map and
// the region stamping walk it, so any stream the loader let through without
// checking shows.
#include <cstddef>
#include <vector>

#include "display/sprite.h"
#include "world/map.h"
#include "world/map_files.h"
#include "world/view_panel.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size == 0) return 0;
    static const bool small = g_map.Resize(16);
    (void)small;
    CSpriteSet& set = g_spriteSets[7];
    set.Reset();
    LoadSpriteSetBytes(set, data + 1, size - 1, data[0] & 1);
    for (i32 a = 0; a < set.animationCount; ++a) {
        const CAnimation* an = set.animations[a];
        for (i32 f = 0; f < an->frameCount; ++f) {
            g_map.StampRegion(an->frames[f], 0, 0, an->frameTokens[f], 1);
            // Drawn partly off every edge, as the map draws frames.
            static std::vector<u16> screen(640 * 480);
            const i32 x = an->offsetX, y = an->offsetY;
            g_renderer.BlitRle(screen.data(), an->frames[f], x, y, an->frameTokens[f], 640);
            g_renderer.BlitRleHalf(screen.data(), an->frames[f], 600 + x, 440 + y,
                                   an->frameTokens[f], 640);
        }
    }
    set.Reset();
    return 0;
}
