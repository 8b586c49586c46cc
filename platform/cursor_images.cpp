/*
 * Builds a cursor picture from character art: each character stands for one colour, and each art
 * cell becomes a 2x2 block of pixels. The cursor kind selects the art and the hot spot, both still
 * in art cells, and the scaling to pixels is applied to size, hot spot and picture together. The
 * art is constant and each call returns an image of its own, so no state is shared between calls.
 */
#include "platform/cursor_images.h"

namespace plat {
namespace {

// Each picture needs sixteen rows of sixteen characters, since MakeCursorImage indexes the whole
// grid without checking lengths.
constexpr int kArt = 16;   // the pictures are drawn on a 16x16 grid
constexpr int kScale = 2;  // and shown at 32x32

// '.' transparent, 'X' outline, 'W' white, 'Y' gold, 'B' pale blue, 'S' skin.
const char* const kNormal[kArt] = {
    "X...............", "XX..............", "XWX.............", "XWWX............",
    "XWWWX...........", "XWWWWX..........", "XWWWWWX.........", "XWWWWWWX........",
    "XWWWWWWWX.......", "XWWWWWXXXX......", "XWWXWWX.........", "XWX.XWWX........",
    "XX..XWWX........", "X....XWWX.......", ".....XWWX.......", "......XX........",
};
const char* const kAttack[kArt] = {
    "XX..............", "XWX.............", "XWWX............", ".XWWX...........",
    "..XWWX..........", "...XWWX.........", "....XWWX........", ".....XWWX.......",
    "......XWWX..XX..", ".......XWWXXYX..", "........XWWYX...", ".........XYYX...",
    "........XYXXYX..", ".......XYX..XYX.", "........X....XX.", "................",
};
const char* const kPickUp[kArt] = {
    "....XX..........", "...XSSX.........", "...XSSX.........", "...XSSXXX.......",
    "...XSSXSSXX.....", ".XXXSSXSSXSX....", "XSSXSSSSSXSSX...", "XSSSSSSSSSSSX...",
    ".XSSSSSSSSSSX...", "..XSSSSSSSSSX...", "..XSSSSSSSSX....", "...XSSSSSSSX....",
    "....XSSSSSX.....", "....XSSSSSX.....", "....XXXXXXX.....", "................",
};
const char* const kInteract[kArt] = {
    "X...............", "XX..............", "XBX.............", "XBBX............",
    "XBBBX...........", "XBBBBX..XXXXX...", "XBBBBBXXWWWWWX..", "XBBBBBBXWXXXWX..",
    "XBBBBBBBXWWXWX..", "XBBBBBXXXWXWWX..", "XBBXBBX.XWWWWX..", "XBX.XBBX.XWXX...",
    "XX..XBBX.XX.....", "X....XBBX.......", ".....XBBX.......", "......XX........",
};

// Colours are 0xAARRGGBB and opaque; '.' and any unlisted character fall to the default, whose
// zero alpha makes the pixel transparent.
u32 Colour(char c) {
    switch (c) {
        case 'X':
            return 0xFF000000;
        case 'W':
            return 0xFFFFFFFF;
        case 'Y':
            return 0xFFD8A020;
        case 'B':
            return 0xFFA8D8FF;
        case 'S':
            return 0xFFF0C8A0;
        default:
            return 0;
    }
}

}  // namespace

CursorImage MakeCursorImage(CursorKind kind) {
    const char* const* art = kNormal;
    int hotX = 0, hotY = 0;
    switch (kind) {
        case CursorKind::Attack:
            art = kAttack;
            break;
        case CursorKind::PickUp:
            art = kPickUp;
            // The hot spot is the fingertip, column 4 of the top row, which becomes pixel (8, 0).
            // The other pictures keep (0, 0), where their tip is drawn.
            hotX = 4;
            break;
        case CursorKind::Interact:
            art = kInteract;
            break;
        default:
            break;
    }
    CursorImage img;
    img.width = img.height = kArt * kScale;
    img.hotX = hotX * kScale;
    img.hotY = hotY * kScale;
    img.argb.resize(static_cast<std::size_t>(img.width) * img.height);
    // Integer division repeats each cell: pixel (9, 5) reads row 2, column 4, which in kPickUp is
    // 'S'.
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            img.argb[static_cast<std::size_t>(y) * img.width + x] =
                Colour(art[y / kScale][x / kScale]);
    return img;
}

}  // namespace plat
