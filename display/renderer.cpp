/*
 * Draws clipped lines, fills, frames and bevels into 16-bit pixel buffers and blends pixel spans.
 * Each primitive intersects the clip rectangle with the destination through Writable, then writes
 * what remains directly or through Fill16 or a blit helper. The constructor fills the blend tables
 * once, while SetPixelFormat picks the masks and the channel layout that later calls use, so it
 * has to match the pixels being drawn. BlendSpanTable does no clipping; its caller must pass a
 * span that lies inside both buffers.
 */
#include "display/renderer.h"

#include <algorithm>
#include <cstddef>

#include "display/blit_ops.h"
#include "display/sprite.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void Fill16(u16* pixels, u16 colour, i32 n) {
    if (!pixels || n <= 0) return;
    i32 i = 0;
#if defined(__SSE2__)
    // The tail store below starts at n - 8, so shorter spans must take the scalar path or they
    // would write before the buffer.
    if (n >= 8) {
        const __m128i v = _mm_set1_epi16(static_cast<short>(colour));
        for (; i + 32 <= n; i += 32) {
            __m128i* p = reinterpret_cast<__m128i*>(pixels + i);
            _mm_storeu_si128(p, v);
            _mm_storeu_si128(p + 1, v);
            _mm_storeu_si128(p + 2, v);
            _mm_storeu_si128(p + 3, v);
        }
        for (; i + 8 <= n; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), v);
        // Covers the remainder with one store that overlaps pixels already written. For n = 45 the
        // loops stop at 40 and this writes 37 to 44, which is harmless because the colour is the
        // same.
        if (i < n) _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + n - 8), v);
        return;
    }
#endif
    // Repeats the colour in both halves of a word: 0x1234 becomes 0x12341234.
    const u32 two = colour * 0x10001u;
    for (; i + 2 <= n; i += 2) blit::Store32(pixels + i, two);
    if (i < n) pixels[i] = colour;
}

void Fill32(u32* words, u32 value, i32 n) {
    if (!words || n <= 0) return;
    i32 i = 0;
#if defined(__SSE2__)
    // As in Fill16, the overlapping tail store needs at least one full vector. For n = 23 the
    // loops reach 20 and the tail writes words 19 to 22.
    if (n >= 4) {
        const __m128i v = _mm_set1_epi32(static_cast<int>(value));
        for (; i + 16 <= n; i += 16) {
            __m128i* p = reinterpret_cast<__m128i*>(words + i);
            _mm_storeu_si128(p, v);
            _mm_storeu_si128(p + 1, v);
            _mm_storeu_si128(p + 2, v);
            _mm_storeu_si128(p + 3, v);
        }
        for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(words + i), v);
        if (i < n) _mm_storeu_si128(reinterpret_cast<__m128i*>(words + n - 4), v);
        return;
    }
#endif
    for (; i < n; ++i) words[i] = value;
}

CRenderer::CRenderer() {
    for (int a = 0; a < 32; ++a) {
        for (int b = 0; b < 32; ++b) {
            // The divisor runs from 32 down to 1, so it cannot be zero. Destination 10 with source
            // 16 gives 320 / 16 = 20; fractions are cut off and results above 31 are capped.
            const double q = static_cast<double>(a) * 32.0 / static_cast<double>(32 - b);
            dodgeTable[a][b] = static_cast<u32>(std::min(31.0, q));
            addTable[a][b] = static_cast<u32>(std::min(31, a + b));
        }
    }
}

CRenderer::~CRenderer() = default;

void CRenderer::SetPixelFormat(u8 depth) {
    // Storing every other depth as 16 lets later code test for 15 alone.
    pixelDepth = depth == 15 ? 15 : 16;
    halfMask32 = pixelDepth == 15 ? kHalfMask32Rgb555 : kHalfMask32Rgb565;
    halfMask16 = pixelDepth == 15 ? kHalfMask16Rgb555 : kHalfMask16Rgb565;
}

// Stores the bounds unchecked. They may lie outside the surface or be reversed, because the
// primitives cut them through Writable on each call.
void CRenderer::SetClipRect(i32 minX, i32 minY, i32 maxX, i32 maxY) {
    clipMinX = minX;
    clipMinY = minY;
    clipMaxX = maxX;
    clipMaxY = maxY;
}

namespace {

// The pixels a primitive may write: the clip rectangle with its edges, cut to
// the destination (columns 0 to pitch - 1, rows 0 to kSurfaceRows - 1).
struct Area {
    i32 x0, y0, x1, y1;  // inclusive
    bool Empty() const { return x0 > x1 || y0 > y1; }
};

// Turns the clip rectangle into inclusive bounds that exist in the buffer. The default clipMaxX of
// 640 with a pitch of 640 gives a last column of 639. A reversed or off-surface clip rectangle
// yields an empty area, which the callers treat as nothing to draw.
Area Writable(const CRenderer& r, i32 pitch) {
    return {std::max(r.clipMinX, 0), std::max(r.clipMinY, 0), std::min(r.clipMaxX, pitch - 1),
            std::min(r.clipMaxY, kSurfaceRows - 1)};
}

inline u16* At(u16* dst, i32 x, i32 y, i32 pitch) {
    // The row offset is widened before multiplying so that it is computed in pointer-sized
    // arithmetic.
    return dst + static_cast<std::ptrdiff_t>(y) * pitch + x;
}

}  // namespace

void CRenderer::PutPixel(u16* dst, i32 x, i32 y, u16 colour, i32 pitch) const {
    if (!dst || pitch <= 0) return;
    const Area a = Writable(*this, pitch);
    if (x < a.x0 || x > a.x1 || y < a.y0 || y > a.y1) return;
    *At(dst, x, y, pitch) = colour;
}

void CRenderer::HLine(u16* dst, i32 x1, i32 x2, i32 y, u16 colour, i32 pitch) const {
    if (!dst || pitch <= 0) return;
    const Area a = Writable(*this, pitch);
    if (y < a.y0 || y > a.y1) return;
    if (x1 > x2) std::swap(x1, x2);
    x1 = std::max(x1, a.x0);
    x2 = std::min(x2, a.x1);
    if (x1 > x2) return;
    Fill16(At(dst, x1, y, pitch), colour, x2 - x1 + 1);
}

// Unlike HLine, this does not swap its ends: y1 > y2 draws nothing.
void CRenderer::VLine(u16* dst, i32 y1, i32 y2, i32 x, u16 colour, i32 pitch) const {
    if (!dst || pitch <= 0) return;
    const Area a = Writable(*this, pitch);
    if (x < a.x0 || x > a.x1) return;
    y1 = std::max(y1, a.y0);
    y2 = std::min(y2, a.y1);
    for (i32 y = y1; y <= y2; ++y) *At(dst, x, y, pitch) = colour;
}

namespace {

// Swaps, rejects and clamps a rectangle to the writable area; the right edge
// is clamped to `maxX`. False when nothing of it is left.
bool PrepareRect(const Area& a, i32 maxX, i32& x1, i32& y1, i32& x2, i32& y2) {
    if (a.Empty()) return false;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // Rejection has to come before clamping; otherwise a rectangle wholly outside would be pulled
    // onto the edge and drawn there.
    if (x2 < a.x0 || x1 > a.x1 || y1 > a.y1 || y2 < a.y0) return false;
    x1 = std::max(x1, a.x0);
    x2 = std::min(x2, maxX);
    y1 = std::max(y1, a.y0);
    y2 = std::min(y2, a.y1);
    return true;
}

}  // namespace

void CRenderer::FillRect(u16* dst, i32 x1, i32 y1, i32 x2, i32 y2, u16 colour, i32 pitch) const {
    if (!dst || pitch <= 0) return;
    // The right edge is excluded, so the fill may end at the clip edge or the pitch.
    if (!PrepareRect(Writable(*this, pitch), std::min(clipMaxX, pitch), x1, y1, x2, y2)) return;
    // The corners are already in order here, so x1 = 20, x2 = 10 fills columns 10 to 19. With
    // pitch and clipMaxX both 640, a fill from 630 to 700 is cut to x2 = 640 and writes 630 to
    // 639.
    const i32 w = x2 - x1;
    if (w <= 0) return;
    for (i32 y = y1; y <= y2; ++y) Fill16(At(dst, x1, y, pitch), colour, w);
}

void CRenderer::FillRectHalf(u16* dst, i32 x1, i32 y1, i32 x2, i32 y2, u16 colour,
                             i32 pitch) const {
    if (!dst || pitch <= 0) return;
    if (!PrepareRect(Writable(*this, pitch), std::min(clipMaxX, pitch), x1, y1, x2, y2)) return;
    // Pairs are counted from the clipped left edge: a remaining width of 7 gives 3 pairs and
    // leaves the seventh pixel alone.
    const i32 pairs = (x2 - x1) / 2;
    if (pairs <= 0) return;
    // The colour's half is the same for every pair, so it is computed once. On RGB565, 0xFFFF
    // becomes 0x7BEF in each half of the word.
    const u32 c = ((colour * 0x10001u) & halfMask32) >> 1;
    for (i32 y = y1; y <= y2; ++y)
        blit::HalfPairsConst(At(dst, x1, y, pitch), pairs, halfMask32, c);
}

void CRenderer::FrameRect(u16* dst, i32 x1, i32 y1, i32 x2, i32 y2, u16 colour, i32 pitch) const {
    if (!dst || pitch <= 0) return;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // Only the writable part of each side can show; each pixel is clipped alone.
    const Area a = Writable(*this, pitch);
    // The loops run over the clipped range, so huge coordinates cost nothing, but x1 and x2 stay
    // unclamped. A side outside the area therefore disappears instead of moving to the edge as in
    // BevelRect.
    for (i32 y = std::max(y1, a.y0); y <= std::min(y2, a.y1); ++y) {
        PutPixel(dst, x1, y, colour, pitch);
        PutPixel(dst, x2, y, colour, pitch);
    }
    for (i32 x = std::max(x1, a.x0); x <= std::min(x2, a.x1); ++x) {
        PutPixel(dst, x, y1, colour, pitch);
        PutPixel(dst, x, y2, colour, pitch);
    }
}

void CRenderer::BevelRect(u16* dst, i32 x1, i32 y1, i32 x2, i32 y2, i32 style, i32 thickness,
                          i32 pitch) const {
    if (!dst || pitch <= 0 || (style != 0 && style != 1) || thickness <= 0) return;
    const Area a = Writable(*this, pitch);
    // A side outside the writable area is drawn along its edge.
    if (!PrepareRect(a, a.x1, x1, y1, x2, y2)) return;
    const u16 topLeft = style == 0 ? 0x0000 : 0xFFFF;
    const u16 bottomRight = style == 0 ? 0xFFFF : 0x0000;
    // Past this many steps every line lies outside the writable area.
    const i32 steps =
        std::min(thickness, std::max({y2 - a.y0, a.y1 - y1, x2 - a.x0, a.x1 - x1}) + 1);
    // Each step draws a ring one pixel further in. The right and bottom lines come last, so the
    // top-right and bottom-left corners take the bottomRight colour.
    for (i32 i = 0; i < steps; ++i) {
        HLine(dst, x1 + i, x2 - i, y1 + i, topLeft, pitch);
        VLine(dst, y1 + i, y2 - i, x1 + i, topLeft, pitch);
        VLine(dst, y1 + i, y2 - i, x2 - i, bottomRight, pitch);
        HLine(dst, x1 + i, x2 - i, y2 - i, bottomRight, pitch);
    }
}

u16 CRenderer::GetTilePixel(const CSprite& sheet, i32 w, i32 h, i32 n) const {
    // The sizes and the cell number are cut to 16 bits, so n = 65539 reads cell 3 and n = -1 reads
    // cell 65535.
    const u32 cw = static_cast<u16>(w), ch = static_cast<u16>(h), cell = static_cast<u16>(n);
    if (!sheet.pixels || sheet.width <= 0 || sheet.height <= 0 || cw == 0) return 0xFFFF;
    // Only whole cells count; leftover columns at the right are ignored. On a sheet 100 wide with
    // 32 x 32 cells there are 3 columns, so cell 4 starts at (32, 32), pixel 3232.
    const u32 columns = static_cast<u32>(sheet.width) / cw;
    if (columns == 0) return 0xFFFF;
    const u64 x = static_cast<u64>(cell % columns) * cw;
    const u64 y = static_cast<u64>(cell / columns) * ch;
    if (x >= static_cast<u64>(sheet.width) || y >= static_cast<u64>(sheet.height)) return 0xFFFF;
    const u64 at = y * static_cast<u64>(sheet.width) + x;
    // width and height are public and may differ from what was allocated, so the index is also
    // held against the buffer's real size.
    if (at >= static_cast<u64>(sheet.capacity)) return 0xFFFF;
    return sheet.pixels[at];
}

void CRenderer::BlendSpanTable(u16* dst, const u16* src, i32 n) const {
    if (!dst || !src) return;
    if (pixelDepth == 15) {
        for (i32 i = 0; i < n; ++i) {
            const u32 d = dst[i], s = src[i];
            const u32 b = dodgeTable[d & 31][s & 31] & 31;
            const u32 g = dodgeTable[(d >> 5) & 31][(s >> 5) & 31] & 31;
            const u32 r = dodgeTable[(d >> 10) & 31][(s >> 10) & 31] & 31;
            dst[i] = static_cast<u16>(b | g << 5 | r << 10);
        }
    } else {
        i32 i = 0;
#if defined(__SSE2__)
        // min(31, a + b) per channel is a saturating add with the channel at the
        // top of a 16-bit lane: an overflow saturates to all ones, which the
        // channel mask turns into 31.
        const __m128i top = _mm_set1_epi16(static_cast<short>(0xF800));
        // Green keeps its top five bits, and the sixth comes out as 0, as in the scalar loop. For
        // blue 20 + 15 the lane sum 35 << 11 exceeds 16 bits, saturates and comes back as 31.
        for (; i + 8 <= n; i += 8) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            const __m128i r =
                _mm_and_si128(_mm_adds_epu16(_mm_and_si128(d, top), _mm_and_si128(s, top)), top);
            const __m128i g = _mm_srli_epi16(
                _mm_and_si128(_mm_adds_epu16(_mm_and_si128(_mm_slli_epi16(d, 5), top),
                                             _mm_and_si128(_mm_slli_epi16(s, 5), top)),
                              top),
                5);
            const __m128i b = _mm_srli_epi16(
                _mm_and_si128(_mm_adds_epu16(_mm_slli_epi16(d, 11), _mm_slli_epi16(s, 11)), top),
                11);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                             _mm_or_si128(r, _mm_or_si128(g, b)));
        }
#endif
        // Finishes the last pixels one by one. An overlapping tail store as in Fill16 would not
        // work, since it would add the source twice to pixels already blended.
        for (; i < n; ++i) {
            const u32 d = dst[i], s = src[i];
            const u32 b = addTable[d & 31][s & 31] & 31;
            const u32 g = addTable[(d >> 6) & 31][(s >> 6) & 31] & 31;
            const u32 r = addTable[(d >> 11) & 31][(s >> 11) & 31] & 31;
            dst[i] = static_cast<u16>(b | g << 6 | r << 11);
        }
    }
}
