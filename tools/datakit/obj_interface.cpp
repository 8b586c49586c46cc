// The interface sprite sets under obj/: the interface sheet (2305: page
// backgrounds, the status bar, buttons, gauges, tabs, lamps), the item icons
// (2307), the spell icons (2308: four schools of 50) and the guild emblems
// (2313 for the hover labels, 2314 for the speech bubbles; 42 x 16 emblems,
// guild 0 included).
//
// Every image is drawn at the screen place the interface puts it, so the
// backgrounds carry the wells, sockets and labels that the numbers and icons
// drawn over them need. Labels use the system's bitmap fonts (the 6 x 12
// "fixed" font and the 12-pixel Gulim) through FreeType.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/datakit/datakit.h"
#include "tools/datakit/obj_canvas.h"

namespace datakit {
namespace {

constexpr double kPi = 3.14159265358979;

// Colours of the interface.
const Rgb kSlate{0.13, 0.14, 0.19};
const Rgb kSlateDark{0.07, 0.075, 0.10};
const Rgb kGold{0.80, 0.64, 0.32};
const Rgb kGoldDark{0.42, 0.31, 0.13};
const Rgb kGoldLight{0.98, 0.88, 0.58};
const Rgb kLabel{0.93, 0.85, 0.62};
const Rgb kInk{0.04, 0.04, 0.05};

// A canvas of colours with a coverage mask, turned into a picture at the end.
class Canvas {
  public:
    // The members are initialised in the order they are declared below, not in the order written
    // here. on_ takes its length from c_.size(), so c_ has to stay declared before it, or the mask
    // would be sized from a vector that does not exist yet.
    Canvas(int w, int h) : w_(w), h_(h), c_(static_cast<size_t>(w) * h), on_(c_.size(), 0) {}
    int w() const { return w_; }
    int h() const { return h_; }
    bool In(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
    void Put(int x, int y, Rgb c) {
        // Out-of-range pixels are dropped here, and every drawing method of the canvas ends in
        // Put. That lets callers draw shapes that hang over an edge: BarHalf draws the whole bar
        // twice and relies on this clipping to keep the half it wants.
        if (!In(x, y)) return;
        c_[Index(x, y)] = c;
        on_[Index(x, y)] = 1;
    }
    // Mixes toward c by t where the canvas is covered; covers it with c
    // where it is not.
    void Mix(int x, int y, Rgb c, double t) {
        if (!In(x, y)) return;
        if (!on_[Index(x, y)]) {
            if (t >= 0.5) Put(x, y, c);
            return;
        }
        // The namespace has to be spelled out: inside the class the plain name Mix finds this
        // method and hides the free function.
        c_[Index(x, y)] = datakit::Mix(c_[Index(x, y)], c, std::clamp(t, 0.0, 1.0));
    }
    void Clear(int x, int y) {
        // Just the coverage goes; the colour stays in c_, so Get still returns it afterwards. Code
        // that copies pixels must ask On first, as PopupButton does.
        if (In(x, y)) on_[Index(x, y)] = 0;
    }
    bool On(int x, int y) const { return In(x, y) && on_[Index(x, y)]; }
    Rgb Get(int x, int y) const { return In(x, y) ? c_[Index(x, y)] : Rgb{0, 0, 0}; }
    // Both corners are inclusive, here and in Frame, Stone, Gilt, Well and ButtonFace. A box 30
    // wide starting at 0 is therefore written 0 to 29, and a box with x1 below x0 draws nothing.
    void Rect(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Put(x, y, c);
    }
    void Frame(int x0, int y0, int x1, int y1, Rgb c) {
        for (int x = x0; x <= x1; ++x) Put(x, y0, c), Put(x, y1, c);
        for (int y = y0; y <= y1; ++y) Put(x0, y, c), Put(x1, y, c);
    }
    // Filled ellipse, optionally shaded from the top-left.
    void Ellipse(double cx, double cy, double rx, double ry, Rgb c, double shade = 0) {
        // The box is widened by a pixel on each side because the cast truncates; the distance test
        // below decides what is really painted. Both radii must be non-zero, since they are
        // divisors.
        for (int y = static_cast<int>(cy - ry) - 1; y <= cy + ry + 1; ++y)
            for (int x = static_cast<int>(cx - rx) - 1; x <= cx + rx + 1; ++x) {
                const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                const double d = dx * dx + dy * dy;
                // The 0.5 d term darkens toward the rim and the dx + dy term tilts the light to
                // the top-left. With shade 0.5 the centre keeps factor 1, a rim point at dx = dy =
                // 0.7 gets about 0.55 and one at dx = dy = -0.7 about 0.97. With shade 0 the
                // colour is flat.
                if (d <= 1) Put(x, y, Scale(c, 1 - shade * (0.5 * d + 0.3 * (dx + dy))));
            }
    }
    // Paints every pixel whose centre lies within r of the segment, so the stroke is about 2r
    // thick with round ends. A horizontal stroke at y = 11 with r = 0.5 covers rows 10 and 11, as
    // both centres are exactly 0.5 away.
    void Line(double x0, double y0, double x1, double y1, double r, Rgb c) {
        const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
        for (int y = static_cast<int>(std::min(y0, y1) - r) - 1; y <= std::max(y0, y1) + r + 1; ++y)
            for (int x = static_cast<int>(std::min(x0, x1) - r) - 1; x <= std::max(x0, x1) + r + 1;
                 ++x) {
                const double px = x + 0.5 - x0, py = y + 0.5 - y0;
                // t is the position of the nearest point along the segment; clamping it to 0..1
                // gives the round caps. A segment of zero length takes t = 0 and becomes a disc,
                // which avoids a division by zero.
                double t = len2 > 0 ? (px * dx + py * dy) / len2 : 0;
                t = std::clamp(t, 0.0, 1.0);
                const double ex = px - t * dx, ey = py - t * dy;
                if (ex * ex + ey * ey <= r * r) Put(x, y, c);
            }
    }
    // Scanline fill with the even-odd rule: each row is cut at its pixel centres, the crossings
    // are sorted, and the spans between pairs of them are painted. The outline closes itself from
    // the last point back to the first.
    void Polygon(const std::vector<std::pair<double, double>>& pts, Rgb c) {
        double minY = 1e9, maxY = -1e9;
        for (auto& p : pts) minY = std::min(minY, p.second), maxY = std::max(maxY, p.second);
        for (int y = static_cast<int>(minY); y <= maxY; ++y) {
            const double py = y + 0.5;
            std::vector<double> xs;
            for (size_t i = 0; i < pts.size(); ++i) {
                auto a = pts[i], b = pts[(i + 1) % pts.size()];
                // One end of the edge counts and the other does not, so a vertex lying exactly on
                // the scanline is not counted twice where the outline passes through it. That
                // keeps the crossings paired. Horizontal edges fail both tests, so the division
                // below never has a zero divisor.
                if ((a.second <= py && b.second > py) || (b.second <= py && a.second > py))
                    xs.push_back(a.first +
                                 (py - a.second) / (b.second - a.second) * (b.first - a.first));
            }
            std::sort(xs.begin(), xs.end());
            // A pixel belongs to the span when its centre does. A crossing at 3.2 starts at
            // ceil(2.7) = 3, whose centre is 3.5; a right crossing at 6.5 still includes pixel 6.
            for (size_t i = 0; i + 1 < xs.size(); i += 2)
                for (int x = static_cast<int>(std::ceil(xs[i] - 0.5)); x + 0.5 <= xs[i + 1]; ++x)
                    Put(x, y, c);
        }
    }
    // Uncovered pixels are not set, so they keep the state a new Picture gives them. This is how
    // the rounded and cut-out shapes keep their background transparent.
    Picture ToPicture() const {
        Picture p(w_, h_);
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                if (on_[Index(x, y)]) p.Set(x, y, c_[Index(x, y)]);
        return p;
    }

  private:
    // There is no range check here, so callers must have passed In or loop within w_ and h_. The
    // cast comes before the multiplication so that the product is computed in size_t.
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * w_ + x; }
    int w_, h_;
    std::vector<Rgb> c_;
    std::vector<u8> on_;
};

// --- text ------------------------------------------------------------------

// The two system bitmap fonts, opened once.
class Fonts {
  public:
    Fonts() {
        // If FreeType cannot start, all three handles stay null. Glyph then returns at once for
        // every character, so the pictures are still built, but without their text.
        if (FT_Init_FreeType(&lib_)) return;
        eng_ = Open({"/usr/share/fonts/X11/misc/6x12.pcf.gz"});
        han_ = Open({"/usr/share/fonts/X11/75dpi/gulim12.pcf.gz",
                     "/usr/share/fonts/X11/100dpi/gulim12.pcf.gz"});
    }
    ~Fonts() {
        // The faces go before the library because closing the library also frees the faces that
        // belong to it. The null checks cover a constructor that stopped early or found one font
        // out of two.
        if (eng_) FT_Done_Face(eng_);
        if (han_) FT_Done_Face(han_);
        if (lib_) FT_Done_FreeType(lib_);
    }
    bool ok() const { return eng_ && han_; }

    // Width in pixels of a text (the kit's literals are CP949): 6 per byte.
    static int Width(const std::string& text) { return 6 * static_cast<int>(text.size()); }
    // Draws a text with its top-left at (x, y), optionally with a one-pixel
    // shadow down and right.
    void Draw(Canvas& c, int x, int y, const std::string& s, Rgb colour, bool shadow = true) {
        for (size_t i = 0; i < s.size();) {
            const u8 b = static_cast<u8>(s[i]);
            // A byte with the high bit set starts a two-byte character. If it is the last byte of
            // the string there is no partner to read, so it falls to the single-byte branch
            // instead of running past the end.
            if (b >= 0x80 && i + 1 < s.size()) {
                const u8 t = static_cast<u8>(s[i + 1]);
                // Dropping the high bit of both bytes gives the KS X 1001 code that the Hangul
                // font is looked up by: 0xB0 0xA1 becomes 0x3021. Both bytes must have the high
                // bit set, so labels have to keep to the KS X 1001 syllables of CP949.
                Glyph(c, han_, static_cast<unsigned long>((b - 0x80) << 8 | (t - 0x80)), 12, x, y,
                      colour, shadow);
                x += 12;
                i += 2;
            } else {
                Glyph(c, eng_, b, 6, x, y, colour, shadow);
                x += 6;
                i += 1;
            }
        }
    }
    void Centred(Canvas& c, int cx, int y, const std::string& text, Rgb colour,
                 bool shadow = true) {
        // The width is a multiple of 6, so halving it is exact: 3 pixels to the left of cx for
        // each byte.
        Draw(c, cx - Width(text) / 2, y, text, colour, shadow);
    }

  private:
    // Tries the paths in order and keeps the first face that opens. The caller owns that face; the
    // destructor closes it. When none opens, the message names just the first path.
    FT_Face Open(std::initializer_list<const char*> paths) {
        for (const char* p : paths) {
            FT_Face f = nullptr;
            if (FT_New_Face(lib_, p, 0, &f) == 0) {
                // FreeType activates a Unicode map by itself, but a font without one is left with
                // no active map and every lookup would return 0. Choosing the first map makes the
                // font's own encoding usable.
                if (f->num_charmaps > 0) FT_Set_Charmap(f, f->charmaps[0]);
                // A bitmap font has no outlines to scale, so one of its fixed sizes must be
                // selected before a glyph can be loaded.
                if (f->num_fixed_sizes > 0) FT_Select_Size(f, 0);
                return f;
            }
        }
        std::fprintf(stderr, "datakit: no font at %s\n", *paths.begin());
        return nullptr;
    }
    void Glyph(Canvas& c, FT_Face face, unsigned long code, int width, int x, int y, Rgb colour,
               bool shadow) {
        if (!face) return;
        const FT_UInt gi = FT_Get_Char_Index(face, code);
        // Index 0 means that the font lacks the character. The cell then stays blank, but Draw
        // still moves on by its width, so the rest of the text keeps its place.
        if (gi == 0 || FT_Load_Glyph(face, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) return;
        const FT_Bitmap& bm = face->glyph->bitmap;
        // The baseline lies 10 rows below the top of the 12-row cell. A glyph whose bitmap_top is
        // 8 therefore begins at row 2.
        const int top = 10 - face->glyph->bitmap_top, left = face->glyph->bitmap_left;
        // Pass 0 paints the whole shadow and pass 1 the glyph over it. In a single pass, the
        // shadow of one pixel would blot out its lower-right neighbour. Without a shadow the loop
        // starts at pass 1.
        for (int pass = shadow ? 0 : 1; pass < 2; ++pass)
            for (unsigned r = 0; r < bm.rows; ++r)
                for (unsigned col = 0; col < bm.width; ++col) {
                    // The row offset is computed in a signed type because pitch may be negative;
                    // an unsigned product would wrap around.
                    const u8* row = bm.buffer + static_cast<long>(r) * bm.pitch;
                    // The mono bitmap packs eight pixels to a byte, leftmost pixel in the highest
                    // bit. Column 10 is bit 5 of byte 1.
                    if (!((row[col >> 3] >> (7 - (col & 7))) & 1)) continue;
                    const int gx = left + static_cast<int>(col), gy = top + static_cast<int>(r);
                    // Glyph pixels outside the cell are cut off, so a character cannot run into
                    // its neighbours. The shadow is shifted after this test and may enter the next
                    // cell by one pixel, where the next character is then painted over it.
                    if (gx < 0 || gx >= width || gy < 0 || gy >= 12) continue;
                    if (pass == 0)
                        c.Put(x + gx + 1, y + gy + 1, kInk);
                    else
                        c.Put(x + gx, y + gy, colour);
                }
    }

    FT_Library lib_ = nullptr;
    FT_Face eng_ = nullptr, han_ = nullptr;
};

// The fonts are opened by the first call, when a label is first drawn, and shared by every later
// one. Nothing is loaded while the program's global objects are being set up.
Fonts& TheFonts() {
    static Fonts fonts;
    return fonts;
}

// A 3 x 5 pixel digit font for the small tab labels.
const char* const kTinyDigits[10] = {
    "111101101101111", "010110010010111", "111001111100111", "111001111001111", "101101111001001",
    "111100111001111", "111100111101111", "111001010010010", "111101111101111", "111101111001111"};
// The number is centred on cx, with 3-pixel digits and a 1-pixel gap. For 10 at cx = 12 the width
// is 7, so the digits cover columns 9 to 11 and 13 to 15. n must not be negative: the minus sign
// would index outside the digit table.
void TinyNumber(Canvas& c, int cx, int y, int n, Rgb colour) {
    const std::string s = std::to_string(n);
    int x = cx - (4 * static_cast<int>(s.size()) - 1) / 2;
    for (char ch : s) {
        const char* d = kTinyDigits[ch - '0'];
        for (int r = 0; r < 5; ++r)
            for (int k = 0; k < 3; ++k)
                if (d[r * 3 + k] == '1') c.Put(x + k, y + r, colour);
        x += 4;
    }
}

// --- building blocks ---------------------------------------------------------

// Stone: slate with a soft mottled texture.
void Stone(Canvas& c, int x0, int y0, int x1, int y1, Rgb base = kSlate, int seed = 0) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Coarse blotches with finer grain on top. The weights add up to 1, so n stays in the
            // range of Noise2, and n = 0.5 gives exactly the base colour.
            const double n =
                Noise2(x / 9.0, y / 9.0, seed) * 0.6 + Noise2(x / 3.0, y / 3.0, seed + 7) * 0.4;
            c.Put(x, y, Scale(base, 0.85 + 0.3 * n));
        }
}

// A gilt frame `t` pixels thick, lit from the top-left.
void Gilt(Canvas& c, int x0, int y0, int x1, int y1, int t = 3) {
    for (int i = 0; i < t; ++i) {
        // The brightness peaks in the middle of the frame's thickness, which makes it look
        // rounded. For t = 3 the three rings get 0.65, 1.0 and 0.65. t = 1 is handled apart
        // because (t - 1) / 2 would be a zero divisor.
        const double k = t == 1 ? 1.0 : 1.0 - 0.35 * std::abs(i - (t - 1) / 2.0) / ((t - 1) / 2.0);
        for (int x = x0 + i; x <= x1 - i; ++x) {
            c.Put(x, y0 + i, Scale(kGoldLight, k));
            c.Put(x, y1 - i, Scale(kGoldDark, k + 0.2));
        }
        // The columns are drawn after the rows and so decide the corners: the left ones take the
        // plain gold, the right ones the dark gold.
        for (int y = y0 + i; y <= y1 - i; ++y) {
            c.Put(x0 + i, y, Scale(kGold, k + 0.1));
            c.Put(x1 - i, y, Scale(kGoldDark, k + 0.2));
        }
    }
}

// A sunken well: dark inside, shadowed top-left, lit bottom-right.
void Well(Canvas& c, int x0, int y0, int x1, int y1, Rgb inside = kSlateDark) {
    // The border lies inside the given box, so the free area is one pixel smaller on each side. A
    // 44-pixel icon needs a 46-pixel well, which is why callers pass x - 1 to x + 44 for an icon
    // drawn at x.
    c.Rect(x0, y0, x1, y1, inside);
    for (int x = x0; x <= x1; ++x) c.Put(x, y0, kInk), c.Put(x, y1, Scale(kGold, 0.55));
    for (int y = y0; y <= y1; ++y) c.Put(x0, y, kInk), c.Put(x1, y, Scale(kGold, 0.55));
}

// A raised button face with a centred label; pressed: darker, label moved
// one pixel down and right, the bevel inverted.
void ButtonFace(Canvas& c, int x0, int y0, int x1, int y1, const std::string& label, bool pressed,
                Rgb face = Rgb{0.30, 0.22, 0.14}) {
    const Rgb f = pressed ? Scale(face, 0.7) : face;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // t runs from 0 in the top row to 1 in the bottom row, so the face fades from 1.25 to
            // 0.80 of its colour. The max keeps a face one row high from dividing by zero.
            const double t = static_cast<double>(y - y0) / std::max(1, y1 - y0);
            c.Put(x, y, Scale(f, 1.25 - 0.45 * t));
        }
    const Rgb hi = pressed ? kGoldDark : kGoldLight, lo = pressed ? kGoldLight : kGoldDark;
    for (int x = x0; x <= x1; ++x) c.Put(x, y0, hi), c.Put(x, y1, lo);
    for (int y = y0; y <= y1; ++y) c.Put(x0, y, hi), c.Put(x1, y, lo);
    if (!label.empty()) {
        const int d = pressed ? 1 : 0;
        // The + 1 allows for inclusive corners, and 6 is half the height of the text. A 30 x 21
        // face at the origin centres its label on x = 15 with its top at y = 4, or 16 and 5 when
        // pressed. The label is not clipped to the face, so the caller must choose one that fits.
        TheFonts().Centred(c, (x0 + x1 + 1) / 2 + d, (y0 + y1 + 1) / 2 - 6 + d, label,
                           pressed ? Scale(kLabel, 0.85) : kLabel);
    }
}

Canvas Transparent(int w, int h) {
    return Canvas(w, h);
}

// A page of the panels (320 x 410): stone in a gilt frame with a title band.
Canvas Page(const std::string& title, int seed) {
    Canvas c(320, 410);
    // The order matters: the gilt frames go over the edges of the stone, the darker band fills the
    // inside of the second frame, and the title comes last. The canvas is returned unfinished so
    // that the callers can add their wells and buttons before turning it into a picture.
    Stone(c, 0, 0, 319, 409, kSlate, seed);
    Gilt(c, 0, 0, 319, 409, 4);
    Gilt(c, 8, 6, 311, 30, 2);
    Stone(c, 10, 8, 309, 28, Scale(kSlate, 0.75), seed + 1);
    if (!title.empty()) TheFonts().Centred(c, 160, 12, title, kGoldLight);
    return c;
}

// The unpressed close button ("닫기") whose pressed look is sheet 1/0.
void CloseButton(Canvas& c, int x, int y) {
    // Size, label and face colour must stay equal to those in PressedClose, whose picture replaces
    // this one in place. BagPage and SpellBookPage draw the same button themselves at x 41, so a
    // change here has to be repeated there.
    ButtonFace(c, x, y, x + 29, y + 20, "닫기", false, Rgb{0.42, 0.14, 0.12});
}

// The pressed looks of animation 1 (close 30 x 21, reset and confirm 22 x 21).
Picture PressedClose() {
    Canvas c(30, 21);
    ButtonFace(c, 0, 0, 29, 20, "닫기", true, Rgb{0.42, 0.14, 0.12});
    return c.ToPicture();
}
Picture SmallButton(const std::string& label, bool pressed, Rgb face) {
    Canvas c(22, 21);
    ButtonFace(c, 0, 0, 21, 20, label, pressed, face);
    return c.ToPicture();
}

// Six item rows at y 65 + 51 r with an icon well at x `iconX`.
void ItemRows(Canvas& c, int x0, int x1, int iconX) {
    for (int r = 0; r < 6; ++r) {
        // The rows start at 65, 116 and so on up to 320, and the last one ends at 366, level with
        // the bottom of the scroll track.
        const int y = 65 + 51 * r;
        Well(c, x0, y, x1, y + 46, Scale(kSlateDark, 1.3));
        // Drawn after the row's well so that it lies on top. It begins one pixel above the row,
        // which leaves exactly 44 x 44 pixels free from (iconX, y).
        Well(c, iconX - 1, y - 1, iconX + 44, y + 44);
    }
}

// The three trade buttons at the bottom of the shop, sell list and exchange.
void TradeButtons(Canvas& c) {
    // Both small buttons are 22 x 21 and must keep the label and colour of their pressed versions
    // in animation 1 of InterfaceSheet.
    ButtonFace(c, 160, 374, 181, 394, "갱", false, Rgb{0.16, 0.26, 0.40});
    ButtonFace(c, 197, 374, 218, 394, "확", false, Rgb{0.16, 0.36, 0.18});
    CloseButton(c, 257, 374);
}

void ScrollTrack(Canvas& c) {
    // The track is 12 pixels wide with its border, so 10 are free, the width of the scroll thumb
    // and arrows in animation 6.
    Well(c, 281, 66, 292, 366);
}

// --- the character window ------------------------------------------------------

Picture CharacterPage() {
    Canvas c = Page("인물 정보", 11);
    Fonts& f = TheFonts();
    // The figure between the equipment slots.
    c.Ellipse(108, 86, 13, 14, Rgb{0.20, 0.21, 0.28});
    c.Polygon({{88, 100}, {128, 100}, {140, 150}, {128, 230}, {88, 230}, {76, 150}},
              Rgb{0.20, 0.21, 0.28});
    c.Line(96, 230, 92, 300, 7, Rgb{0.20, 0.21, 0.28});
    c.Line(120, 230, 140, 290, 7, Rgb{0.20, 0.21, 0.28});
    static const char* const kSlotNames[8] = {"머리",   "목",       "왼손", "오른손",
                                              "왼팔찌", "오른팔찌", "몸통", "발"};
    static const int kIcon[8][2] = {{83, 105},  {116, 50}, {159, 149}, {15, 164},
                                    {152, 100}, {15, 114}, {83, 160},  {128, 237}};
    for (int e = 0; e < 8; ++e) {
        const int x = kIcon[e][0], y = kIcon[e][1];
        // The equipment wells are 46 x 46, leaving room for a 44-pixel icon at (x + 1, y + 1).
        // They are drawn after the figure and cover the parts of it that they overlap.
        Well(c, x, y, x + 45, y + 45);
        c.Frame(x - 1, y - 1, x + 46, y + 46, kGoldDark);
        // The slot names are a quarter as bright as normal labels and have no shadow, so they read
        // as part of the empty well.
        f.Centred(c, x + 23, y + 17, kSlotNames[e], Scale(kLabel, 0.25), false);
    }
    // Name plate and figures.
    Well(c, 182, 66, 314, 83);
    struct Row {
        const char* label;
        int y, valueX, cells;
    };
    const Row rows[] = {
        {"등급", 83, 276, 3},    {"경험치", 97, 240, 9},  {"체력", 118, 264, 5},
        {"기력", 132, 264, 5},   {"힘", 153, 270, 4},     {"민첩", 167, 270, 4},
        {"체질", 181, 270, 4},   {"지능", 195, 270, 4},   {"남은 점수", 209, 270, 4},
        {"공격력", 238, 270, 4}, {"방어력", 252, 270, 4}, {"지구력", 266, 264, 5},
    };
    for (const Row& r : rows) {
        // Labels line up at x = 214 unless they are too long to leave 8 pixels before the value;
        // then they move left. "등급" is 24 wide and could start at 244, so it stays at 214, while
        // "경험치" is 36 wide with its value at 240 and starts at 196.
        const int labelX = std::min(214, r.valueX - 8 - Fonts::Width(r.label));
        f.Draw(c, labelX, r.y, r.label, kLabel);
        Well(c, r.valueX - 2, r.y - 1, 295, r.y + 12);
    }
    // Four pairs, the proficiencies and the magic-power grade.
    static const char* const kPairs[4] = {"화염", "냉기", "바람", "영혼"};
    for (int i = 0; i < 4; ++i) {
        // The wells are 14 rows high, the same as the line pitch, so they touch without
        // overlapping. The proficiencies below use the same spacing.
        const int y = 308 + 14 * i;
        f.Draw(c, 18, y, kPairs[i], kLabel);
        Well(c, 57, y - 1, 117, y + 12);
    }
    static const char* const kSkills[5] = {"검술", "궁술", "도끼", "창술", "봉술"};
    for (int j = 0; j < 5; ++j) {
        const int y = 313 + 14 * j;
        f.Draw(c, 150, y, kSkills[j], kLabel);
        Well(c, 209, y - 1, 231, y + 12);
    }
    f.Draw(c, 138, 383, "주술 등급", kLabel);
    Well(c, 209, 382, 231, 395);
    Gilt(c, 10, 296, 128, 364, 1);
    Gilt(c, 140, 304, 240, 399, 1);
    CloseButton(c, 257, 374);
    return c.ToPicture();
}

// --- the other left pages --------------------------------------------------------

Picture ExchangePage() {
    Canvas c = Page("교환", 12);
    for (int r = 0; r < 6; ++r) {
        const int y = 65 + 51 * r;
        Well(c, 12, y, 154, y + 46, Scale(kSlateDark, 1.3));
        // The icon wells on both sides are 46 x 46 and start a row above their item row, as in
        // ItemRows; their free areas begin at x 13 and x 164.
        Well(c, 12, y - 1, 57, y + 44);
        Well(c, 164, y, 304, y + 46, Scale(kSlateDark, 1.3));
        Well(c, 163, y - 1, 208, y + 44);
    }
    Well(c, 14, 42, 152, 59);
    Well(c, 166, 42, 304, 59);
    TradeButtons(c);
    return c.ToPicture();
}

Picture ShopPage(const std::string& title, int seed) {
    Canvas c = Page(title, seed);
    ItemRows(c, 32, 276, 34);
    ScrollTrack(c);
    TradeButtons(c);
    return c.ToPicture();
}

// Page 4: a plain window with a title band and a close button (also the
// main menu's background, drawn 160 pixels to the right).
Picture PlainPage() {
    Canvas c = Page("", 14);
    Well(c, 30, 44, 289, 360, Scale(kSlate, 0.8));
    CloseButton(c, 257, 374);
    return c.ToPicture();
}

// --- the right pages --------------------------------------------------------------

Picture BagPage() {
    Canvas c = Page("소지품", 15);
    Fonts& f = TheFonts();
    // The details of the selected item.
    Well(c, 14, 46, 305, 206, Scale(kSlateDark, 1.2));
    // Six tabs, then the 5 x 3 grid of 47-pixel cells.
    for (int t = 0; t < 6; ++t) {
        // The tabs are 24 pixels wide at a pitch of 25, which leaves a one-pixel gap. The grid
        // cells below are 47 wide at a pitch of 47, so their borders stand side by side.
        const int x = 43 + 25 * t;
        c.Rect(x, 215, x + 23, 223, Rgb{0.22, 0.18, 0.12});
        c.Frame(x, 215, x + 23, 223, kGoldDark);
        TinyNumber(c, x + 12, 217, t + 1, Scale(kLabel, 0.7));
    }
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 5; ++col) {
            const int x = 43 + 47 * col, y = 228 + 47 * r;
            Well(c, x, y, x + 46, y + 46);
        }
    f.Draw(c, 78, 380, "소지금", kLabel);
    Well(c, 136, 378, 202, 393);
    c.Ellipse(212, 386, 5, 5, kGold, 0.5);
    ButtonFace(c, 41, 374, 70, 394, "닫기", false, Rgb{0.42, 0.14, 0.12});
    return c.ToPicture();
}

// The index is the school's number throughout: it picks the name, the colour below, the emblem in
// SpellIcon, the frame of animation 7 and the animation in SpellIcons. Reordering one of these
// without the others would mix up the schools.
const char* const kSchoolNames[4] = {"화염", "빙설", "바람", "영혼"};
const Rgb kSchoolColours[4] = {
    {0.85, 0.32, 0.10}, {0.25, 0.55, 0.90}, {0.30, 0.75, 0.35}, {0.65, 0.35, 0.85}};

void SchoolTab(Canvas& c, int x, int s, bool selected) {
    const Rgb face = Scale(kSchoolColours[s], selected ? 0.75 : 0.35);
    for (int y = 0; y < 40; ++y)
        for (int k = 0; k < 64; ++k) {
            // Cuts the two upper corners of the fill diagonally: four pixels at each end in row 0,
            // down to one in row 3.
            const bool corner = y < 4 && (k < 4 - y || k > 59 + y);
            if (!corner)
                c.Put(x + k, y + (c.h() == 40 ? 0 : 60), Scale(face, 1.2 - 0.4 * y / 40.0));
        }
    // The height of the canvas tells where the tab goes. A canvas exactly 40 high is a sheet frame
    // of its own and gets the tab at row 0; on the spell book page it goes to row 60. A frame of
    // another height would have its tab misplaced.
    const int top = c.h() == 40 ? 0 : 60;
    for (int k = 0; k < 64; ++k) c.Put(x + k, top, selected ? kGoldLight : kGoldDark);
    for (int y = 0; y < 40; ++y) c.Put(x, top + y, kGoldDark), c.Put(x + 63, top + y, kGoldDark);
    TheFonts().Centred(c, x + 32, top + 14, kSchoolNames[s],
                       selected ? kGoldLight : Scale(kLabel, 0.7));
}

Picture SpellBookPage() {
    Canvas c = Page("주술서", 16);
    for (int s = 0; s < 4; ++s) SchoolTab(c, 27 + 66 * s, s, false);
    for (int p = 0; p < 10; ++p) {
        // These tabs have the size, 25 x 10, and the number position of the frames in animation 9,
        // so a frame of that animation drawn at (x, 100) covers its tab exactly.
        const int x = 30 + 26 * p;
        c.Rect(x, 100, x + 24, 109, Rgb{0.22, 0.18, 0.12});
        c.Frame(x, 100, x + 24, 109, kGoldDark);
        TinyNumber(c, x + 12, 102, p + 1, Scale(kLabel, 0.7));
    }
    for (int r = 0; r < 5; ++r) {
        const int y = 116 + 51 * r;
        Well(c, 32, y - 1, 77, y + 44);
        Well(c, 79, y - 1, 287, y + 45, Scale(kSlateDark, 1.3));
    }
    ButtonFace(c, 41, 374, 70, 394, "닫기", false, Rgb{0.42, 0.14, 0.12});
    return c.ToPicture();
}

// --- the status bar -----------------------------------------------------------------

// The orb and gauge shapes, shared by the bar's empty sockets and the fills.
struct Shape {
    int x, y, w, h;  // screen box of the shape
    bool Inside(int px, int py) const {
        // Tests the centre of the pixel against the ellipse that fills the box. Because BarHalf
        // and OrbFill ask the same shape with screen coordinates, the fill matches the socket's
        // glass pixel for pixel.
        const double dx = (px + 0.5 - (x + w / 2.0)) / (w / 2.0);
        const double dy = (py + 0.5 - (y + h / 2.0)) / (h / 2.0);
        return dx * dx + dy * dy <= 1;
    }
};
const Shape kHpOrb{18, 367, 44, 77};
const Shape kMpOrb{76, 408, 26, 64};
// The top-left pixels of the two gauge fills on the screen. BarHalf puts the trough borders one
// pixel outside them, which leaves 6 x 60 pixels for experience and 6 x 62 for stamina, the sizes
// given to Gauge.
constexpr int kExpX = 104, kExpY = 392, kStaminaX = 113, kStaminaY = 388;

// Left half (0, 362) and right half (320, 362), 320 x 118 each.
Picture BarHalf(bool left) {
    Canvas c(320, 118);
    const int ox = left ? 0 : 320, oy = 362;
    auto top = [&](int sx) {  // the bar's upper edge at screen x
        if (left) return sx < 72 ? 362 : 411;
        if (sx < 420) return 411;
        // The edge climbs 22 pixels over the last 219 columns, from 411 at x = 420 to 389 at x =
        // 639.
        return 411 - static_cast<int>((sx - 420) * 22.0 / 219.0);
    };
    for (int y = 0; y < 118; ++y)
        for (int x = 0; x < 320; ++x) {
            // Texture and edge are computed from screen coordinates, not from canvas ones, so the
            // stone continues across the seam at x = 320 between the two halves.
            const int sx = ox + x, sy = oy + y;
            // Pixels above the edge stay uncovered, so whatever is behind the bar shows through
            // there.
            if (sy < top(sx)) continue;
            const double n =
                Noise2(sx / 8.0, sy / 8.0, 40) * 0.5 + Noise2(sx / 2.5, sy / 2.5, 41) * 0.5;
            c.Put(x, y, Scale(kSlate, 0.8 + 0.3 * n));
        }
    // Gilt rims along the upper edge.
    for (int x = 0; x < 320; ++x) {
        // The rim follows the edge column by column: one light row, then two of plain gold,
        // slightly dimmed downward.
        const int sy = top(ox + x);
        for (int k = 0; k < 3; ++k)
            c.Put(x, sy - oy + k, Scale(k == 0 ? kGoldLight : kGold, 1 - 0.2 * k));
    }
    // Everything below is placed in screen coordinates; each half keeps
    // what falls inside it.
    auto W = [&](int x0, int y0, int x1, int y1, Rgb inside = kSlateDark) {
        Well(c, x0 - ox, y0 - oy, x1 - ox, y1 - oy, inside);
    };
    auto T = [&](int x, int y, const std::string& text) {
        TheFonts().Draw(c, x - ox, y - oy, text, Scale(kLabel, 0.7));
    };
    for (int y = 362; y < 411; ++y) c.Put(71 - ox, y - oy, kGoldDark), c.Put(0 - ox, y - oy, kGold);
    // Orb sockets: a dark glass inside a gilt ring.
    for (const Shape& s : {kHpOrb, kMpOrb}) {
        // The ring is the same ellipse in a box 3 pixels larger on each side. The glass is tested
        // first, so the gilt remains just where the two differ; pixels outside both keep the
        // stone.
        const Shape ring{s.x - 3, s.y - 3, s.w + 6, s.h + 6};
        for (int y = ring.y; y < ring.y + ring.h; ++y)
            for (int x = ring.x; x < ring.x + ring.w; ++x) {
                if (s.Inside(x, y))
                    c.Put(x - ox, y - oy, Rgb{0.05, 0.05, 0.07});
                else if (ring.Inside(x, y))
                    c.Put(x - ox, y - oy, y < s.y + s.h / 2 ? kGoldLight : kGoldDark);
            }
    }
    // Gauge troughs, the tile-position well, the run lamp's socket.
    W(kExpX - 1, kExpY - 1, kExpX + 6, kExpY + 60);
    // The troughs come after the orb rings, because the ring of the MP orb reaches x = 104 and the
    // experience trough begins at 103.
    W(kStaminaX - 1, kStaminaY - 1, kStaminaX + 6, kStaminaY + 62);
    W(22, 461, 76, 476);
    c.Ellipse(170 - ox, 428 - oy, 13, 10, Rgb{0.10, 0.16, 0.10}, 0.4);
    T(161, 440, "RUN");
    W(172, 462, 216, 475);
    // Item quick slots F1..F4, the menu button's socket, spell quick slots
    // F5..F8, the PK lamp.
    for (int i = 0; i < 4; ++i) {
        const int x = 200 + 50 * i;
        // The third slot spans x 299 to 344 and so crosses the seam. Both halves draw it, and each
        // keeps its own part through the clipping in Put.
        W(x - 1, 406, x + 44, 451);
        T(x + 16, 454, "F" + std::to_string(i + 1));
    }
    W(404, 413, 419, 438);
    // The slots rise with the slanting edge of the bar, so unlike the item slots their positions
    // are listed one by one.
    static const int kSpell[4][2] = {{429, 408}, {479, 408}, {528, 403}, {578, 391}};
    for (int i = 0; i < 4; ++i) {
        const int x = kSpell[i][0], y = kSpell[i][1];
        W(x - 1, y - 1, x + 44, y + 44, Rgb{0.08, 0.06, 0.12});
        T(x + 16, y + 47, "F" + std::to_string(i + 5));
    }
    c.Ellipse(580 - ox, 450 - oy, 11, 11, Rgb{0.16, 0.08, 0.08}, 0.4);
    T(574, 464, "PK");
    return c.ToPicture();
}

// Animation 0: the HP fill (frame 0, drawn at (18, 367)), an empty orb
// (frame 1) and the MP fill (frame 2, drawn at (66, 408)); each frame's
// rows are the orb's rows, its columns start at the place it is drawn.
Picture OrbFill(const Shape& s, int frameX, Rgb colour) {
    // The frame begins at frameX, not at the orb, and the columns before the orb stay transparent.
    // The MP fill has frameX 66 and its orb at 76, so it is 36 wide and its first 10 columns are
    // empty. frameX must not exceed s.x, or the left side of the orb is cut off.
    Canvas c(s.x - frameX + s.w, s.h);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            if (!s.Inside(s.x + x, s.y + y)) continue;
            // The highlight sits up and to the left, at 35% of the width and 30% of the height.
            // Squaring the glow softens its edge, and it adds at most 35% white. Under it the
            // colour falls from full strength in the top row to a little over 55% at the bottom.
            const double dx = (x + 0.5) / s.w - 0.35, dy = (y + 0.5) / s.h - 0.3;
            const double glow = std::max(0.0, 1 - std::sqrt(dx * dx * 4 + dy * dy * 2));
            c.Put(s.x - frameX + x, y,
                  Mix(Scale(colour, 0.55 + 0.45 * (1 - static_cast<double>(y) / s.h)), Rgb{1, 1, 1},
                      0.35 * glow * glow));
        }
    return c.ToPicture();
}

Picture Gauge(int w, int offset, int h, Rgb colour) {
    // The bar itself is 6 pixels wide and starts at offset; the columns before it stay
    // transparent. For stamina the offset is 113 - 103 = 10 in a frame 16 wide, so a frame placed
    // at x 103 lands in the trough at 113. The brighter columns 1 and 2 make it look round.
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 6; ++x)
            c.Put(offset + x, y, Scale(colour, (x == 1 || x == 2) ? 1.15 : 0.85));
    return c.ToPicture();
}

// Animation 2: the menu button, closed/open, plain/pressed.
Picture MenuButton(bool open, bool pressed) {
    // 14 x 24 is the free area of the socket that BarHalf leaves between the item and spell slots.
    // The arrow points down when the menu is open and up when it is closed, and moves by one pixel
    // with the pressed face.
    Canvas c(14, 24);
    ButtonFace(c, 0, 0, 13, 23, "", pressed);
    const double d = pressed ? 1 : 0;
    if (open)
        c.Polygon({{3 + d, 9 + d}, {11 + d, 9 + d}, {7 + d, 15 + d}}, kGoldLight);
    else
        c.Polygon({{3 + d, 15 + d}, {11 + d, 15 + d}, {7 + d, 9 + d}}, kGoldLight);
    return c.ToPicture();
}

// Animation 8: the seven popup buttons, each a pictogram and its key.
Picture PopupButton(int b) {
    // The pictogram is drawn on its own transparent canvas, so that it can be lifted as a whole
    // and laid over the face using its coverage. b must be 0 to 6: it also indexes the key names
    // below.
    Canvas face(32, 38), c(32, 38);
    ButtonFace(face, 0, 0, 31, 37, "", false, Rgb{0.20, 0.20, 0.30});
    const Rgb ink = kGoldLight;
    switch (b) {
        case 0:  // character
            c.Ellipse(16, 8, 4, 4, ink);
            c.Polygon({{9, 23}, {23, 23}, {20, 13}, {12, 13}}, ink);
            break;
        case 1:  // bag
            c.Ellipse(16, 17, 8, 7, Rgb{0.75, 0.55, 0.30}, 0.3);
            c.Line(12, 9, 20, 9, 1.2, ink);
            break;
        case 2:  // book
            c.Rect(8, 7, 15, 22, Rgb{0.55, 0.20, 0.20});
            c.Rect(17, 7, 24, 22, Rgb{0.55, 0.20, 0.20});
            c.Line(16, 7, 16, 22, 0.8, ink);
            break;
        case 3:  // exchange: two arrows
            c.Line(7, 11, 23, 11, 1.2, ink);
            c.Polygon({{21, 7}, {26, 11}, {21, 15}}, ink);
            c.Line(9, 19, 25, 19, 1.2, ink);
            c.Polygon({{11, 15}, {6, 19}, {11, 23}}, ink);
            break;
        case 4:  // quest: a scroll
            c.Rect(9, 8, 23, 21, Rgb{0.85, 0.78, 0.55});
            for (int y = 11; y < 20; y += 3) c.Line(11, y, 21, y, 0.5, kInk);
            break;
        case 5:  // history: footprints
            c.Ellipse(12, 18, 3, 5, ink);
            c.Ellipse(20, 11, 3, 5, ink);
            break;
        case 6:  // system: a gear
            for (int k = 0; k < 8; ++k) {
                const double a = k * kPi / 4;
                c.Line(16, 15, 16 + 9 * std::cos(a), 15 + 9 * std::sin(a), 1.6, ink);
            }
            c.Ellipse(16, 15, 6, 6, ink);
            // The hub is painted in the face colour to look like a hole, so it has to be changed
            // together with the face above.
            c.Ellipse(16, 15, 2.5, 2.5, Rgb{0.20, 0.20, 0.30});
            break;
    }
    // The pictogram moved up 5 rows and its key below it, clear of the
    // bar's rail that is laid over the buttons' lowest rows.
    for (int y = 5; y < 38; ++y)
        for (int x = 0; x < 32; ++x)
            if (c.On(x, y)) face.Put(x, y - 5, c.Get(x, y));
    static const char* const kKeys[7] = {"C", "I", "M", "E", "Q", "H", "Esc"};
    TheFonts().Centred(face, 16, 20, kKeys[b], kLabel);
    return face.ToPicture();
}

// Animation 13: the chat modes.
Picture ChatMode(int m) {
    static const char* const kModes[4] = {"일반", "귓말", "길드", "그룹"};
    static const Rgb kFaces[4] = {
        {0.25, 0.25, 0.30}, {0.40, 0.20, 0.40}, {0.15, 0.35, 0.20}, {0.15, 0.25, 0.45}};
    Canvas c(43, 12);
    // The face is made without a label because ButtonFace would give the text a shadow. The button
    // is 12 rows high, as high as the font, so the text starts at row 0.
    ButtonFace(c, 0, 0, 42, 11, "", false, kFaces[m]);
    TheFonts().Centred(c, 22, 0, kModes[m], kLabel, false);
    return c.ToPicture();
}

Picture Lamp(int w, int h, Rgb colour) {
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
            const double d = std::sqrt(dx * dx + dy * dy);
            // The centre is mixed up to 72% toward a warm white; from 80% of the radius outward
            // the plain colour remains.
            if (d < 1) c.Put(x, y, Mix(colour, Rgb{1, 1, 0.9}, std::max(0.0, 0.8 - d) * 0.9));
        }
    return c.ToPicture();
}

// Animation 17: the gilt rail laid over the quick slots' top edge.
Picture BarOverlay() {
    Canvas c(160, 4);
    for (int x = 0; x < 160; ++x) {
        c.Put(x, 0, kGoldLight);
        c.Put(x, 1, kGold);
        c.Put(x, 2, kGoldDark);
    }
    // Studs 3 pixels wide at x 4, 54, 104 and 154, at the 50-pixel pitch of the item slots. They
    // are the one part that reaches row 3, which is transparent elsewhere.
    for (int x = 4; x < 160; x += 50) c.Rect(x, 0, x + 2, 3, kGoldLight);
    return c.ToPicture();
}

// --- the sheet -------------------------------------------------------------------

// An animation holds one frame size: smaller frames are padded on the
// right and at the bottom with transparent pixels.
ObjAnimation Frames(const std::vector<Picture>& frames) {
    // An empty list gives an animation with its draw mode set and no frames. InterfaceSheet,
    // SpellIcons and Emblems start that way through Single({}) and add frames one at a time. Those
    // frames skip the padding below, so they must all have the same size already.
    ObjAnimation a;
    a.drawMode = 5;
    int w = 1, h = 1;
    for (const Picture& p : frames) w = std::max(w, p.w), h = std::max(h, p.h);
    for (const Picture& p : frames) {
        Picture padded(w, h);
        // Pixels and coverage are copied as they are stored, and the frame keeps its top-left
        // corner. Padding therefore never changes the place where a frame has to be drawn.
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                if (p.on[static_cast<size_t>(y) * p.w + x]) {
                    padded.px[static_cast<size_t>(y) * w + x] =
                        p.px[static_cast<size_t>(y) * p.w + x];
                    padded.on[static_cast<size_t>(y) * w + x] = 1;
                }
        a.Add(padded);
    }
    return a;
}
ObjAnimation Single(std::initializer_list<Picture> frames) {
    return Frames(std::vector<Picture>(frames));
}

ObjSet InterfaceSheet() {
    ObjSet set;
    set.name = "interface";
    // The position in this list is the animation's number and the order inside each list the
    // frame's number. Both are what the pictures are addressed by, so new entries belong at the
    // end.
    set.animations.resize(19);
    set.animations[0] =
        Single({OrbFill(kHpOrb, 18, {0.85, 0.08, 0.08}), OrbFill(kHpOrb, 18, {0.1, 0.1, 0.12}),
                OrbFill(kMpOrb, 66, {0.12, 0.30, 0.95})});
    set.animations[1] = Single({PressedClose(), SmallButton("갱", true, Rgb{0.16, 0.26, 0.40}),
                                SmallButton("확", true, Rgb{0.16, 0.36, 0.18})});
    set.animations[2] = Single({MenuButton(false, false), MenuButton(false, true),
                                MenuButton(true, false), MenuButton(true, true)});
    set.animations[3] = Single({BarHalf(true), BarHalf(false)});
    set.animations[4] = Single({Transparent(1, 1).ToPicture()});
    // Frames 4, 6 and 7 are the same plain window. They keep the spell book at frame 8, so none of
    // them can be dropped as a duplicate.
    set.animations[5] =
        Single({CharacterPage(), ExchangePage(), ShopPage("상점", 13), ShopPage("판매 목록", 17),
                PlainPage(), BagPage(), PlainPage(), PlainPage(), SpellBookPage()});
    {
        Canvas thumb(10, 12), up(10, 8), down(10, 8);
        ButtonFace(thumb, 0, 0, 9, 11, "", false, Rgb{0.55, 0.45, 0.25});
        ButtonFace(up, 0, 0, 9, 7, "", false);
        up.Polygon({{2, 6}, {8, 6}, {5, 2}}, kGoldLight);
        ButtonFace(down, 0, 0, 9, 7, "", false);
        down.Polygon({{2, 2}, {8, 2}, {5, 6}}, kGoldLight);
        set.animations[6] = Single({thumb.ToPicture(), up.ToPicture(), down.ToPicture()});
    }
    {
        std::vector<Picture> tabs;
        for (int s = 0; s < 4; ++s) {
            // The height of 40 is what makes SchoolTab draw at row 0; see the test on the canvas
            // height there.
            Canvas c(64, 40);
            SchoolTab(c, 0, s, true);
            tabs.push_back(c.ToPicture());
        }
        set.animations[7] = Frames(tabs);
    }
    {
        ObjAnimation a = Single({});
        for (int b = 0; b < 7; ++b) a.Add(PopupButton(b));
        set.animations[8] = a;
    }
    {
        ObjAnimation a = Single({});
        for (int t = 0; t < 10; ++t) {
            Canvas c(25, 10);
            c.Rect(0, 0, 24, 9, Rgb{0.55, 0.42, 0.18});
            c.Frame(0, 0, 24, 9, kGoldLight);
            TinyNumber(c, 12, 2, t + 1, kInk);
            a.Add(c.ToPicture());
        }
        set.animations[9] = a;
    }
    {
        static const char* const kLabels[3] = {"캐릭터 선택", "게임 종료", "돌아가기"};
        // The label is the outer loop here, so the frame is 2 x label + pressed: frame 3 is the
        // second label pressed.
        ObjAnimation a = Single({});
        for (int i = 0; i < 3; ++i)
            for (int pressed = 0; pressed < 2; ++pressed) {
                Canvas c(100, 22);
                ButtonFace(c, 0, 0, 99, 21, kLabels[i], pressed == 1);
                a.Add(c.ToPicture());
            }
        set.animations[10] = a;
    }
    {
        static const char* const kLabels[3] = {"구입", "판매", "수리"};
        // Here the pressed state is the outer loop, so the frame is 3 x pressed + label: frame 3
        // is the first label pressed, unlike in the animation before.
        ObjAnimation a = Single({});
        for (int pressed = 0; pressed < 2; ++pressed)
            for (int i = 0; i < 3; ++i) {
                Canvas c(44, 24);
                ButtonFace(c, 0, 0, 43, 23, kLabels[i], pressed == 1, Rgb{0.20, 0.30, 0.22});
                a.Add(c.ToPicture());
            }
        set.animations[11] = a;
    }
    {
        ObjAnimation a = Single({});
        for (int pressed = 0; pressed < 2; ++pressed) {
            Canvas c(11, 11);
            ButtonFace(c, 0, 0, 10, 10, "", pressed == 1, Rgb{0.20, 0.40, 0.20});
            const int d = pressed;
            c.Rect(3 + d, 5 + d, 7 + d, 5 + d, kGoldLight);
            c.Rect(5 + d, 3 + d, 5 + d, 7 + d, kGoldLight);
            a.Add(c.ToPicture());
        }
        set.animations[12] = a;
    }
    {
        ObjAnimation a = Single({});
        for (int m = 0; m < 4; ++m) a.Add(ChatMode(m));
        set.animations[13] = a;
    }
    {
        Canvas c(200, 10);
        Well(c, 0, 2, 199, 7);
        for (int x = 0; x < 200; x += 20) c.Rect(x, 0, x, 9, kGoldDark);
        set.animations[14] = Single({c.ToPicture()});
    }
    // The frames differ in size, so Frames pads the experience gauge from 6 x 60 to the 16 x 62 of
    // the stamina gauge. Its bar stays at column 0, while the stamina bar begins at column 10.
    set.animations[15] =
        Single({Gauge(6, 0, 60, {0.95, 0.80, 0.20}),
                Gauge(kStaminaX - 103 + 6, kStaminaX - 103, 62, {0.30, 0.85, 0.30})});
    set.animations[16] = Single({Lamp(28, 22, {0.25, 0.95, 0.30})});
    set.animations[17] = Single({BarOverlay()});
    set.animations[18] = Single({Lamp(40, 36, {0.95, 0.15, 0.10})});
    return set;
}

// --- item icons ----------------------------------------------------------------------

Canvas IconCanvas() {
    // 44 x 44 is the area that the item, equipment and spell wells leave free inside their
    // borders.
    return Canvas(44, 44);
}

Picture Potion(Rgb colour, double size) {
    Canvas c = IconCanvas();
    c.Ellipse(22, 28, 11 * size, 11 * size, colour, 0.5);
    // Neck and cork are measured from the top of the belly, 28 - 11 x size, so they move up as the
    // flask grows. At size 1.1 the neck starts at row 9 and the cork at row 6. The neck runs on
    // into the belly, which hides the joint.
    c.Rect(18, static_cast<int>(28 - 11 * size - 6), 25, static_cast<int>(28 - 11 * size + 1),
           Rgb{0.75, 0.80, 0.85});
    c.Rect(17, static_cast<int>(28 - 11 * size - 9), 26, static_cast<int>(28 - 11 * size - 6),
           Rgb{0.55, 0.35, 0.20});
    c.Ellipse(18, 24, 2.5, 3.5, Rgb{1, 1, 1});
    return c.ToPicture();
}

Picture Sword(double length, Rgb blade, Rgb hilt) {
    Canvas c = IconCanvas();
    // The sword lies on the diagonal, and 0.7 is roughly the cosine of 45 degrees, so length is
    // measured along the blade. Length 40 puts the tip at (36, 8).
    const double x0 = 8, y0 = 36, x1 = 8 + length * 0.7, y1 = 36 - length * 0.7;
    c.Line(x0 + 4, y0 - 4, x1, y1, 2.2, blade);
    c.Line(x0 + 4, y0 - 4, x1, y1, 0.7, Mix(blade, Rgb{1, 1, 1}, 0.6));
    // The guard crosses the blade at a right angle through its root at (12, 32). It is drawn after
    // the blade so that it covers the end of it.
    c.Line(x0 - 1, y0 - 9, x0 + 9, y0 + 1, 1.6, hilt);
    c.Line(x0, y0, x0 + 4, y0 - 4, 1.6, Rgb{0.40, 0.25, 0.12});
    c.Ellipse(x0 - 1, y0 + 1, 2, 2, hilt);
    return c.ToPicture();
}

Picture Bow() {
    Canvas c = IconCanvas();
    for (int k = 0; k <= 40; ++k) {
        // The angle runs from about -69 to +69 degrees. The 41 dots lie closer together than they
        // are wide and merge into one curve. The string below uses the same end angles, so the two
        // must change together.
        const double t = k / 40.0, a = -kPi / 2.6 + t * (kPi / 1.3);
        c.Ellipse(14 + 14 * std::cos(a), 22 + 18 * std::sin(a), 1.7, 1.7, Rgb{0.55, 0.35, 0.18});
    }
    c.Line(14 + 14 * std::cos(-kPi / 2.6), 22 + 18 * std::sin(-kPi / 2.6),
           14 + 14 * std::cos(kPi / 2.6), 22 + 18 * std::sin(kPi / 2.6), 0.5, Rgb{0.9, 0.9, 0.85});
    return c.ToPicture();
}

Picture Axe() {
    Canvas c = IconCanvas();
    c.Line(12, 38, 30, 8, 1.6, Rgb{0.45, 0.28, 0.14});
    c.Polygon({{26, 6}, {38, 10}, {36, 24}, {28, 16}}, Rgb{0.70, 0.72, 0.76});
    return c.ToPicture();
}

Picture Staff() {
    Canvas c = IconCanvas();
    c.Line(12, 40, 30, 10, 1.8, Rgb{0.50, 0.32, 0.16});
    c.Ellipse(31, 9, 6, 6, Rgb{1.0, 0.45, 0.10}, 0.4);
    c.Ellipse(30, 8, 2.5, 2.5, Rgb{1, 0.9, 0.5});
    return c.ToPicture();
}

Picture Helmet() {
    Canvas c = IconCanvas();
    c.Ellipse(22, 24, 14, 13, Rgb{0.62, 0.64, 0.70}, 0.4);
    // The dome is the upper half of a full ellipse: everything from row 24 down is cleared. The
    // brim and nose guard must come after this, or they would be erased too.
    for (int y = 24; y < 38; ++y)
        for (int x = 0; x < 44; ++x) c.Clear(x, y);
    c.Rect(8, 24, 36, 28, Rgb{0.50, 0.52, 0.58});
    c.Rect(20, 24, 24, 34, Rgb{0.50, 0.52, 0.58});
    return c.ToPicture();
}

Picture Necklace() {
    Canvas c = IconCanvas();
    for (int k = 0; k <= 30; ++k) {
        // Half a turn; since y grows downward the chain hangs below its two ends and reaches its
        // lowest point at row 26, behind the pendant.
        const double a = kPi * k / 30;
        c.Ellipse(22 + 13 * std::cos(a), 12 + 14 * std::sin(a), 1.2, 1.2, kGold);
    }
    c.Ellipse(22, 30, 5, 6, Rgb{0.20, 0.70, 0.45}, 0.4);
    return c.ToPicture();
}

Picture Shield() {
    Canvas c = IconCanvas();
    c.Polygon({{8, 6}, {36, 6}, {36, 22}, {22, 40}, {8, 22}}, Rgb{0.35, 0.35, 0.60});
    c.Polygon({{12, 9}, {32, 9}, {32, 21}, {22, 35}, {12, 21}}, Rgb{0.55, 0.50, 0.75});
    c.Line(22, 9, 22, 33, 1.2, kGold);
    return c.ToPicture();
}

Picture Bracelet() {
    Canvas c = IconCanvas();
    c.Ellipse(22, 22, 14, 9, kGold, 0.3);
    c.Ellipse(22, 22, 10, 5.5, Rgb{0, 0, 0});
    // Clears the same ellipse that was just painted black, so the ring is really open and the
    // background shows through the middle. The jewel is added afterwards on the upper rim.
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 44; ++x) {
            const double dx = (x + 0.5 - 22) / 10, dy = (y + 0.5 - 22) / 5.5;
            if (dx * dx + dy * dy <= 1) c.Clear(x, y);
        }
    c.Ellipse(22, 13, 3, 3, Rgb{0.85, 0.15, 0.2});
    return c.ToPicture();
}

Picture Armour() {
    Canvas c = IconCanvas();
    c.Polygon({{10, 8},
               {17, 6},
               {22, 10},
               {27, 6},
               {34, 8},
               {38, 18},
               {32, 20},
               {32, 38},
               {12, 38},
               {12, 20},
               {6, 18}},
              Rgb{0.45, 0.30, 0.18});
    c.Line(22, 12, 22, 36, 0.8, Rgb{0.25, 0.15, 0.08});
    return c.ToPicture();
}

Picture Boots() {
    Canvas c = IconCanvas();
    c.Polygon({{12, 6}, {22, 6}, {22, 28}, {34, 30}, {36, 38}, {12, 38}}, Rgb{0.40, 0.26, 0.14});
    c.Rect(12, 6, 22, 9, Rgb{0.55, 0.38, 0.20});
    return c.ToPicture();
}

Picture Arrows() {
    Canvas c = IconCanvas();
    for (int k = 0; k < 3; ++k) {
        const double o = k * 5 - 5;
        c.Line(10 + o, 38, 32 + o, 8, 0.9, Rgb{0.60, 0.45, 0.25});
        c.Polygon({{32 + o, 4}, {35 + o, 11}, {28 + o, 9}}, Rgb{0.75, 0.77, 0.80});
        c.Polygon({{9 + o, 39}, {7 + o, 33}, {13 + o, 35}}, Rgb{0.90, 0.90, 0.90});
    }
    return c.ToPicture();
}

Picture Book(Rgb cover) {
    Canvas c = IconCanvas();
    c.Polygon({{8, 10}, {32, 6}, {36, 34}, {12, 38}}, cover);
    c.Polygon({{12, 12}, {31, 9}, {34, 31}, {15, 34}}, Mix(cover, Rgb{1, 1, 1}, 0.15));
    c.Line(9, 11, 13, 37, 1.2, kGold);
    c.Ellipse(23, 21, 4, 4, Rgb{1, 0.6, 0.2});
    return c.ToPicture();
}

Picture ScrollIcon() {
    Canvas c = IconCanvas();
    c.Rect(10, 10, 34, 34, Rgb{0.90, 0.82, 0.60});
    c.Ellipse(10, 22, 3, 13, Rgb{0.75, 0.62, 0.40});
    c.Ellipse(34, 22, 3, 13, Rgb{0.75, 0.62, 0.40});
    for (int y = 15; y < 32; y += 4) c.Line(15, y, 29, y, 0.5, Rgb{0.35, 0.25, 0.15});
    return c.ToPicture();
}

Picture Gold() {
    Canvas c = IconCanvas();
    const double coins[][2] = {{16, 30}, {28, 30}, {22, 24}, {12, 22}, {30, 20}, {22, 16}};
    for (auto& p : coins) {
        // Each coin is a dark disc with a smaller bright one raised by a pixel, which leaves a
        // thicker rim at the bottom. Later coins in the list overlap the earlier ones.
        c.Ellipse(p[0], p[1], 8, 5, Rgb{0.70, 0.52, 0.10});
        c.Ellipse(p[0], p[1] - 1, 7, 4, Rgb{0.98, 0.82, 0.25}, 0.3);
    }
    return c.ToPicture();
}

// Animation = an item definition's icon animation, frame = its icon frame.
// The sample's items use 0/0 (gold), 1/0-1, 2/0, 3/0-2, 4/0, 6/0, 13/0,
// 14/1 and 15/0; the armour kinds between get an icon each.
ObjSet ItemIcons() {
    ObjSet set;
    set.name = "item icons";
    set.animations = {
        Single({Gold()}),
        Single({Potion({0.85, 0.10, 0.10}, 0.8), Potion({0.85, 0.10, 0.10}, 1.1)}),
        Single({Potion({0.15, 0.30, 0.95}, 0.8)}),
        Single({Sword(24, {0.80, 0.82, 0.86}, {0.55, 0.40, 0.20}),
                Sword(34, {0.85, 0.87, 0.92}, {0.75, 0.60, 0.25}),
                Sword(40, {0.95, 0.85, 0.45}, {0.85, 0.20, 0.20})}),
        Single({Bow()}),
        Single({Axe()}),
        Single({Staff()}),
        Single({Helmet()}),
        Single({Necklace()}),
        Single({Shield()}),
        Single({Bracelet()}),
        Single({Armour()}),
        Single({Boots()}),
        Single({Arrows()}),
        Single({Book({0.45, 0.15, 0.15}), Book({0.65, 0.20, 0.10})}),
        Single({ScrollIcon()}),
    };
    return set;
}

// --- spell icons ---------------------------------------------------------------------

// A school's emblem on a round medallion, varied by the spell's number.
Picture SpellIcon(int school, int n) {
    Canvas c = IconCanvas();
    const Rgb base = kSchoolColours[school];
    // Repeats every ten spells, so the tone goes from 15% to 42% white and starts again. The turn
    // below and the printed number tell spells with the same tone apart.
    const double hue = (n % 10) / 10.0;
    const Rgb tone = Mix(base, Rgb{1, 1, 1}, 0.15 + 0.3 * hue);
    c.Ellipse(22, 22, 20, 20, Scale(base, 0.35), 0.2);
    // The ring is about 123 pixels around, so one-degree steps leave no gaps; many of them hit the
    // same pixel again.
    for (int k = 0; k < 360; ++k) {
        const double a = k * kPi / 180;
        c.Put(static_cast<int>(22 + 19.5 * std::cos(a)), static_cast<int>(22 + 19.5 * std::sin(a)),
              kGold);
    }
    // Each spell turns its emblem by a further 0.37 radians. For the flame it moves just the tip,
    // up to 10 pixels to either side.
    const double turn = n * 0.37;
    switch (school) {
        case 0:  // a flame
            c.Polygon({{22 + 10 * std::sin(turn), 7}, {32, 26}, {22, 36}, {12, 26}}, tone);
            c.Polygon({{22, 16}, {27, 28}, {22, 33}, {17, 28}}, Rgb{1, 0.9, 0.5});
            break;
        case 1:  // a crystal
            // Three full diameters 60 degrees apart make six arms.
            for (int k = 0; k < 3; ++k) {
                const double a = turn + k * kPi / 3;
                c.Line(22 - 13 * std::cos(a), 22 - 13 * std::sin(a), 22 + 13 * std::cos(a),
                       22 + 13 * std::sin(a), 1.6, tone);
            }
            c.Ellipse(22, 22, 3, 3, Rgb{0.9, 0.95, 1});
            break;
        case 2:  // a swirl
            for (int k = 0; k < 60; ++k) {
                // 4 pi is two full turns, during which the radius grows from 0 to almost 14.
                const double t = k / 60.0, a = turn + t * 4 * kPi;
                c.Ellipse(22 + 14 * t * std::cos(a), 22 + 14 * t * std::sin(a), 1.6, 1.6, tone);
            }
            break;
        case 3:  // a star
        default: {
            std::vector<std::pair<double, double>> pts;
            for (int k = 0; k < 10; ++k) {
                // Ten corners 36 degrees apart, alternately 15 and 6 from the centre, give a star
                // with five points.
                const double a = turn + k * kPi / 5, r = k % 2 ? 6 : 15;
                pts.push_back({22 + r * std::cos(a), 22 + r * std::sin(a)});
            }
            c.Polygon(pts, tone);
            break;
        }
    }
    TinyNumber(c, 34, 33, n + 1, kGoldLight);
    return c.ToPicture();
}

ObjSet SpellIcons() {
    ObjSet set;
    set.name = "spell icons";
    for (int s = 0; s < 4; ++s) {
        ObjAnimation a = Single({});
        for (int n = 0; n < 50; ++n) a.Add(SpellIcon(s, n));
        set.animations.push_back(a);
    }
    return set;
}

// --- guild emblems --------------------------------------------------------------------

// Guild g's emblem: a shield in the guild's colours with a mark; guild 0 a
// plain grey shield. Size 14 (speech bubbles) or 20 (hover labels).
Picture Emblem(int g, int size) {
    Canvas c(size, size);
    // The emblem is designed on a 20 x 20 grid and scaled to the size asked for. At size 14 the
    // factor is 0.7, so the corner P(19, 1) lands at (13.3, 0.7). New marks must scale their
    // positions and stroke widths by s as well.
    const double s = size / 20.0;
    auto P = [&](double x, double y) { return std::pair<double, double>{x * s, y * s}; };
    // The colours come from the guild number and fixed constants, not from size, so both emblem
    // sets are given the same inputs for a guild.
    const double hue = Hash2(g, 3, 5), hue2 = Hash2(g, 9, 2);
    const Rgb field = g == 0 ? Rgb{0.45, 0.45, 0.48}
                             : Rgb{0.3 + 0.6 * Hash2(g, 1), 0.3 + 0.6 * hue, 0.3 + 0.6 * hue2};
    // The gold shield is painted whole and the field laid over it about 1.5 units further in, so
    // that the border is what remains visible.
    c.Polygon({P(1, 1), P(19, 1), P(19, 10), P(10, 19.5), P(1, 10)}, Scale(kGold, 0.8));
    c.Polygon({P(2.5, 2.5), P(17.5, 2.5), P(17.5, 9.5), P(10, 17.5), P(2.5, 9.5)}, field);
    if (g != 0) {
        const Rgb mark = Mix(Rgb{1 - field.r, 1 - field.g, 1 - field.b}, Rgb{1, 1, 1}, 0.3);
        switch (g % 4) {
            case 0:
                c.Line(10 * s, 4 * s, 10 * s, 15 * s, 1.2 * s, mark);
                c.Line(5 * s, 8 * s, 15 * s, 8 * s, 1.2 * s, mark);
                break;
            case 1:
                c.Ellipse(10 * s, 9 * s, 4 * s, 4 * s, mark);
                break;
            case 2:
                c.Polygon({P(10, 4), P(15, 13), P(5, 13)}, mark);
                break;
            default:
                c.Line(5 * s, 4 * s, 15 * s, 14 * s, 1.2 * s, mark);
                c.Line(15 * s, 4 * s, 5 * s, 14 * s, 1.2 * s, mark);
                break;
        }
    }
    return c.ToPicture();
}

// Animation = guild div 16, frame = guild mod 16, for every guild of the
// guild-name table (660 names: 42 animations).
ObjSet Emblems(const char* name, int size) {
    ObjSet set;
    set.name = name;
    // 42 x 16 gives 672 emblems for numbers 0 to 671. Guild 659, the last of 660, is animation 41,
    // frame 3. A table of more than 672 names would need a higher count here.
    for (int a = 0; a < 42; ++a) {
        ObjAnimation anim = Single({});
        for (int f = 0; f < 16; ++f) anim.Add(Emblem(a * 16 + f, size));
        set.animations.push_back(anim);
    }
    return set;
}
// The registrations at the end name a function and pass it no arguments, so the two sizes are
// bound by small wrappers.
ObjSet HoverEmblems() {
    return Emblems("guild emblems", 20);
}
ObjSet BubbleEmblems() {
    return Emblems("guild emblems small", 14);
}

}  // namespace
}  // namespace datakit

// These lines stand outside the namespaces, so the functions need the datakit prefix. They are in
// an unnamed namespace and can be named only from within this source file, so their registrations
// have to stay here.
DATAKIT_OBJECT_FILE(9, 1, "interface.obj", datakit::InterfaceSheet);
DATAKIT_OBJECT_FILE(9, 3, "item_icons.obj", datakit::ItemIcons);
DATAKIT_OBJECT_FILE(9, 4, "spell_icons.obj", datakit::SpellIcons);
DATAKIT_OBJECT_FILE(9, 9, "guild_emblems.obj", datakit::HoverEmblems);
DATAKIT_OBJECT_FILE(9, 10, "guild_emblems_small.obj", datakit::BubbleEmblems);
