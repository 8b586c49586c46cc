// The 16-bit software renderer: clipped pixels, lines, fills, outlines,
// bevels, colour-sheet look-ups, per-channel blends and the run-length sprite
// blits. Every drawing call takes the destination pixels first and the pitch
// (row length in pixels) last; coordinates are screen pixels and colours are
// pixel values of the current format. Nothing is reported: everything clips
// silently.
#pragma once
#include "platform/types.h"

class CSprite;

// Rows of the work surface. The primitives include the clip rectangle's right
// and bottom edges, but never write at or below this row, nor at or right of
// the pitch.
constexpr i32 kSurfaceRows = 480;

// The 50 % masks: lowest bit of every channel cleared, so halving a pixel (or
// two in one word) never carries into the neighbouring channel.
constexpr u32 kHalfMask32Rgb555 = 0x7BDE7BDE;
constexpr u32 kHalfMask32Rgb565 = 0xF7DEF7DE;
constexpr u16 kHalfMask16Rgb555 = 0x7BDE;
constexpr u16 kHalfMask16Rgb565 = 0xF7DE;

// RGB565 to RGB555: red and the top five green bits move down one place, the
// lowest green bit is dropped.
constexpr u16 Rgb565To555(u16 p) {
    return static_cast<u16>(((p & 0xFFC0) >> 1) | (p & 0x001F));
}

// Stores `colour` into n consecutive pixels (nothing when n <= 0).
void Fill16(u16* pixels, u16 colour, i32 n);
// Stores `value` into n consecutive 32-bit words (nothing when n <= 0).
void Fill32(u32* words, u32 value, i32 n);

class CRenderer {
  public:
    CRenderer();
    virtual ~CRenderer();

    // 15 selects RGB555, anything else RGB565; sets the 50 % masks to match.
    void SetPixelFormat(u8 depth);
    void SetClipRect(i32 minX, i32 minY, i32 maxX, i32 maxY);

    // Primitives. The clip rectangle's edges are included.
    void PutPixel(u16* dst, i32 x, i32 y, u16 colour, i32 pitch) const;
    void HLine(u16* dst, i32 x1, i32 x2, i32 y, u16 colour, i32 pitch) const;
    void VLine(u16* dst, i32 y1, i32 y2, i32 x, u16 colour, i32 pitch) const;
    // Columns x1 to x2 - 1, rows y1 to y2.
    void FillRect(u16* dst, i32 x1, i32 y1, i32 x2, i32 y2, u16 colour, i32 pitch) const;
    // The same area blended 50 % with the colour, two pixels at a time; an odd
    // last pixel of each row stays as it is.
    void FillRectHalf(u16* dst, i32 x1, i32 y1, i32 x2, i32 y2, u16 colour, i32 pitch) const;
    void FrameRect(u16* dst, i32 x1, i32 y1, i32 x2, i32 y2, u16 colour, i32 pitch) const;
    // Style 0 sunken, 1 raised, others nothing.
    void BevelRect(u16* dst, i32 x1, i32 y1, i32 x2, i32 y2, i32 style, i32 thickness,
                   i32 pitch) const;
    // The top-left pixel of cell n of a sheet of equal w x h cells, read row by
    // row; 0xFFFF when there is no such cell.
    u16 GetTilePixel(const CSprite& sheet, i32 w, i32 h, i32 n) const;
    // Blends n source pixels into n destination pixels channel by channel:
    // colour dodge on RGB555, saturating add on RGB565.
    void BlendSpanTable(u16* dst, const u16* src, i32 n) const;

    // Run-length blits of a frame whose stream was validated
    // (CSprite::ValidateStream); other frames are not drawn. (x, y) is the
    // frame's top-left pixel; L its token count. They write only columns 0 to
    // pitch - 1 and rows 0 to clipMaxY - 1.
    void BlitRle(u16* dst, const CSprite& frame, i32 x, i32 y, i32 L, i32 pitch) const;
    // Draws the frame's rows from `firstRow` on, that row at destination row y.
    void BlitRleFrom(u16* dst, const CSprite& frame, i32 x, i32 y, i32 firstRow, i32 L,
                     i32 pitch) const;
    // 50 % frame, 50 % screen.
    void BlitRleHalf(u16* dst, const CSprite& frame, i32 x, i32 y, i32 L, i32 pitch) const;
    // 50 % frame, 50 % the colour; the screen is not read.
    void BlitRleTint(u16* dst, const CSprite& frame, i32 x, i32 y, u16 colour, i32 L,
                     i32 pitch) const;
    // Every opaque run through BlendSpanTable.
    void BlitRleTable(u16* dst, const CSprite& frame, i32 x, i32 y, i32 L, i32 pitch) const;
    // Writes `value` into the cells (16 x 4 pixels each) of a pick grid
    // `gridWidth` pixels wide under every fourth opaque pixel (counted from each
    // transparent gap) of every fourth drawn row.
    void StampPickGrid(u32* grid, const CSprite& frame, i32 x, i32 y, i32 L, u32 value,
                       i32 gridWidth) const;

    i32 clipMinX = 0;
    i32 clipMinY = 0;
    i32 clipMaxX = 640;
    i32 clipMaxY = kSurfaceRows;
    u8 pixelDepth = 16;
    u32 halfMask32 = kHalfMask32Rgb565;
    u16 halfMask16 = kHalfMask16Rgb565;
    // [destination channel][source channel], channels 0..31.
    u32 dodgeTable[32][32];
    u32 addTable[32][32];
};
