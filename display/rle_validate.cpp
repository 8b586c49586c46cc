/*
 * Walks a run-length stream once, row by row, and refuses it at the first run that would cross a
 * row's end or the token count.
 */
#include "display/rle.h"

namespace rle {

bool ValidateStream(const u16* tokens, i32 tokenCount, i32 width, i32 height, u16 key,
                    i32* rowStarts) {
    if (!tokens || tokenCount < 0 || width <= 0 || height <= 0) return false;
    i32 at = 0;
    for (i32 row = 0; row < height; ++row) {
        if (rowStarts) rowStarts[row] = at;
        i32 filled = 0;
        while (filled < width) {
            if (at >= tokenCount) return false;
            // Zero-length runs are harmless and allowed.
            u16 t = tokens[at++];
            if (t == key) {
                if (at >= tokenCount) return false;
                u16 n = tokens[at++];
                if (n > width - filled) return false;
                filled += n;
            } else {
                // Comparing with what is left keeps both sums in range. Tokens after the last row
                // are accepted, and a refused stream may leave rowStarts partly filled.
                if (t > width - filled || t > tokenCount - at) return false;
                at += t;
                filled += t;
            }
        }
    }
    if (rowStarts) rowStarts[height] = at;
    return true;
}

}  // namespace rle
