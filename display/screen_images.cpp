/*
 * Holds the shared screen images and copies one onto the work surface.
 */
#include "display/screen_images.h"

#include <algorithm>
#include <cstring>

#include "display/display_setup.h"

CSprite g_backdrop;
CSprite g_cellColorImage;
CSprite g_creationBackdrop;
CSprite g_colorBar;
CSprite g_guildColorImage;
CSprite g_savedFrame;

void CopyImageToWorkSurface(const CSprite& image) {
    if (!g_workPixels || !image.pixels) return;
    const int w = std::min(image.width, 640), h = std::min(image.height, 480);
    // Source and destination rows have different lengths, so each row is copied separately; the
    // byte count is twice the pixels.
    for (int y = 0; y < h; ++y)
        std::memcpy(g_workPixels + y * g_workPitchPixels, image.pixels + y * image.width,
                    static_cast<size_t>(w) * 2);
}
