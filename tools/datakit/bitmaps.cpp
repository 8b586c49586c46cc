// The 24-bit bitmaps: the full-screen backdrops (640x480) and the two
// colour sheets of 10x10-pixel cells.
#include <cmath>
#include <string>
#include <vector>

#include "tools/datakit/datakit.h"

namespace {

// Channels run nominally from 0 to 255 but stay unrounded and unclamped until Bmp() writes them.
struct Rgb {
    double r, g, b;
};

// t = 0 gives a and t = 1 gives b. t is not clamped, so callers keep it within that range.
Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Cheap deterministic value noise for textures.
double Hash(int x, int y) {
    // Unsigned arithmetic wraps by definition, so negative coordinates work too. The result lies
    // in 0..1, both ends included.
    unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

// Blends the hashes of the four surrounding lattice points. The cubic easing of fx and fy flattens
// the slope at cell edges, which hides the grid; floor, unlike a plain cast, keeps cells even
// below zero.
double Noise(double x, double y) {
    int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    double fx = x - xi, fy = y - yi;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    double a = Hash(xi, yi), b = Hash(xi + 1, yi), c = Hash(xi, yi + 1), d = Hash(xi + 1, yi + 1);
    return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
}

class Canvas {
  public:
    Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, {0, 0, 0}) {}
    // Not bounds-checked: an x past the row end would land in the next row. Set and Blend clip
    // first, so shapes may hang over the edges.
    Rgb& At(int x, int y) { return px_[static_cast<size_t>(y) * w_ + x]; }
    void Set(int x, int y, Rgb c) {
        if (x >= 0 && y >= 0 && x < w_ && y < h_) At(x, y) = c;
    }
    void Blend(int x, int y, Rgb c, double a) {
        if (x >= 0 && y >= 0 && x < w_ && y < h_) At(x, y) = Mix(At(x, y), c, a);
    }
    // Solid out to r, then fading over `soft` more pixels: with r = 10 and soft = 4, a pixel 12
    // from the centre gets half the colour.
    void Disc(double cx, double cy, double r, Rgb c, double soft = 1.5) {
        for (int y = static_cast<int>(cy - r - soft); y <= cy + r + soft; ++y)
            for (int x = static_cast<int>(cx - r - soft); x <= cx + r + soft; ++x) {
                double d = std::hypot(x - cx, y - cy);
                if (d <= r)
                    Set(x, y, c);
                else if (d < r + soft)
                    Blend(x, y, c, 1 - (d - r) / soft);
            }
    }
    // x1 and y1 are exclusive, so a rectangle is x1 - x0 wide and adjoining ones do not overlap.
    void Rect(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Set(x, y, c);
    }
    int w() const { return w_; }
    int h() const { return h_; }

    // A 24-bit bottom-up BMP with the classic 54-byte header.
    std::vector<u8> Bmp() const {
        // BMP rows are padded to a multiple of four bytes: 10 pixels take 30 bytes, stored as 32.
        const u32 row = (static_cast<u32>(w_) * 3 + 3) & ~3u;
        datakit::Bytes b;
        b.raw("BM");
        // Size of the whole file, header included: 54 + 1920 * 480 = 921654 for a full screen.
        b.u32v(54 + row * h_);
        b.u32v(0);
        b.u32v(54);
        b.u32v(40);
        b.u32v(static_cast<u32>(w_));
        b.u32v(static_cast<u32>(h_));
        b.u16v(1);
        b.u16v(24);
        b.u32v(0);
        b.u32v(row * h_);
        b.u32v(2835);
        b.u32v(2835);
        b.u32v(0);
        b.u32v(0);
        // A positive height in the header means the bottom row comes first, so rows are written in
        // reverse.
        for (int y = h_ - 1; y >= 0; --y) {
            for (int x = 0; x < w_; ++x) {
                const Rgb& c = px_[static_cast<size_t>(y) * w_ + x];
                // Clamping must come before the cast, as converting an out-of-range double to
                // unsigned is undefined. Pixels are stored blue, green, red.
                auto clamp = [](double v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
                b.u8v(static_cast<unsigned>(clamp(c.b)));
                b.u8v(static_cast<unsigned>(clamp(c.g)));
                b.u8v(static_cast<unsigned>(clamp(c.r)));
            }
            b.zeros(row - static_cast<u32>(w_) * 3);
        }
        return b.data;
    }

  private:
    int w_, h_;
    std::vector<Rgb> px_;
};

// Hills: a ridge line made of a few sines, filled below with a colour.
void Hills(Canvas& c, double base, double amp, double freq, double phase, Rgb colour) {
    for (int x = 0; x < c.w(); ++x) {
        // The weights add up to 1, so the ridge stays within amp of base.
        double top = base - amp * (0.6 * std::sin(x * freq + phase) +
                                   0.4 * std::sin(x * freq * 2.7 + phase * 1.3));
        // Everything from the ridge to the bottom edge is overwritten, so distant hills must be
        // drawn before nearer ones.
        for (int y = static_cast<int>(top); y < c.h(); ++y) {
            double shade = 0.85 + 0.15 * Noise(x / 9.0, y / 9.0);
            c.Set(x, y, {colour.r * shade, colour.g * shade, colour.b * shade});
        }
    }
}

// A button in its normal look: raised, light at the top left. The screen
// sheet (obj_screens.cpp) holds the pressed looks drawn over it.
void Button(Canvas& c, int x0, int y0, int x1, int y1, bool round) {
    const Rgb face{200, 160, 70}, light{250, 225, 150}, shade{110, 75, 25};
    if (round) {
        // The radius comes from the width alone, so a round button needs a square box.
        const double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0, r = (x1 - x0) / 2.0;
        c.Disc(cx, cy, r, shade, 1);
        c.Disc(cx - 1, cy - 1, r - 3, face, 1);
        c.Disc(cx - 3, cy - 3, 4, light, 2);
        return;
    }
    // Each layer leaves part of the one beneath showing: two pixels of shade at the right and
    // bottom, two of light at the left and top.
    c.Rect(x0, y0, x1, y1, shade);
    c.Rect(x0, y0, x1 - 2, y1 - 2, light);
    c.Rect(x0 + 2, y0 + 2, x1 - 2, y1 - 2, face);
}

// An arrow button, pointing left or right.
void Arrow(Canvas& c, int x0, int y0, int x1, int y1, bool right) {
    const double cy = (y0 + y1) / 2.0, h = (y1 - y0) / 2.0 - 4;
    for (int x = x0 + 6; x < x1 - 6; ++x) {
        // t runs from 0 at the base to 1 at the tip, and the column's half height shrinks with it.
        // Swapping the end it is measured from turns the arrow round.
        const double t =
            right ? double(x - x0 - 6) / (x1 - x0 - 12) : double(x1 - 6 - x) / (x1 - x0 - 12);
        const double half = h * (1 - t);
        for (int y = static_cast<int>(cy - half); y <= cy + half; ++y) c.Set(x, y, {200, 160, 70});
    }
}

// Title: a dawn sky over green hills with a castle on the ridge.
Canvas Title() {
    Canvas c(640, 480);
    // The blend factor falls from 1 at the top (blue) to 0 at y = 330 and is held there, so the
    // sky below is plain orange.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            c.At(x, y) = Mix({250, 180, 110}, {60, 90, 170}, 1 - y / 330.0 < 0 ? 0 : 1 - y / 330.0);
    // Painted before the clouds and hills so that they can cover it.
    c.Disc(470, 250, 40, {255, 235, 170}, 20);
    for (int i = 0; i < 5; ++i) {  // clouds
        double cx = 80 + i * 130, cy = 70 + (i % 2) * 40;
        for (int k = 0; k < 4; ++k) c.Disc(cx + k * 22, cy + (k % 2) * 6, 18, {255, 240, 235}, 6);
    }
    Hills(c, 320, 30, 0.012, 0.5, {70, 110, 80});
    // Castle: keep, towers and crenellations.
    Rgb stone{55, 55, 70};
    c.Rect(250, 200, 390, 300, stone);
    c.Rect(230, 160, 270, 300, stone);
    c.Rect(370, 160, 410, 300, stone);
    c.Rect(300, 130, 340, 200, stone);
    for (int x = 230; x < 410; x += 12) c.Rect(x, 152, x + 6, 160, stone);
    for (int x = 300; x < 340; x += 10) c.Rect(x, 122, x + 5, 130, stone);
    for (int k = 0; k < 4; ++k) c.Rect(270 + k * 28, 230, 278 + k * 28, 246, {250, 210, 90});
    c.Rect(305, 255, 335, 300, {30, 25, 30});
    Hills(c, 400, 20, 0.02, 2.0, {50, 95, 55});
    Hills(c, 450, 12, 0.03, 4.0, {40, 80, 45});
    return c;
}

// Login: a night sky with stars and a moon over dark hills.
Canvas Login() {
    Canvas c(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) c.At(x, y) = Mix({10, 15, 45}, {40, 50, 100}, y / 480.0);
    // The second Hash argument picks a separate sequence for x, y and brightness, so the stars are
    // the same on each run. A hash of exactly 1 gives x = 640, which Set drops.
    for (int i = 0; i < 220; ++i) {
        int x = static_cast<int>(Hash(i, 1) * 640), y = static_cast<int>(Hash(i, 2) * 300);
        double v = 150 + Hash(i, 3) * 105;
        c.Set(x, y, {v, v, v * 0.95});
    }
    c.Disc(120, 100, 34, {240, 240, 215}, 3);
    // A disc close to the sky colour, shifted right and up, bites the crescent out of the moon.
    c.Disc(135, 92, 30, {22, 28, 65}, 2);  // crescent
    Hills(c, 360, 35, 0.01, 1.0, {25, 35, 50});
    Hills(c, 420, 20, 0.025, 3.0, {15, 22, 32});
    Button(c, 418, 350, 464, 396, true);  // OK
    Button(c, 466, 375, 500, 409, true);  // Cancel
    return c;
}

// Character screen: a stone wall with two torches and a dark floor.
Canvas CharBack() {
    Canvas c(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // Bricks are 48 by 24 pixels, odd rows shifted by half a brick. bx and row identify
            // the brick: x = 30 in row 1 gives (30 + 24) / 48 = 1.
            int row = y / 24, bx = (x + (row % 2) * 24) / 48;
            bool mortar = y % 24 < 2 || (x + (row % 2) * 24) % 48 < 2;
            // Fine grain from Noise, plus a constant offset of up to 0.05 either way that gives
            // each brick its own tone.
            double n = 0.75 + 0.25 * Noise(x / 6.0, y / 6.0) + 0.1 * (Hash(bx, row) - 0.5);
            Rgb stone{95 * n, 88 * n, 80 * n};
            c.At(x, y) = mortar ? Rgb{40, 36, 34} : stone;
        }
    c.Rect(0, 380, 640, 480, {45, 35, 30});
    for (int side = 0; side < 2; ++side) {
        double tx = side ? 540 : 100;
        for (int y = 0; y < 480; ++y)  // the torch's glow on the wall
            for (int x = 0; x < 640; ++x) {
                // The glow fades from 0.35 at the centre to nothing at 180 pixels, so it ends at y
                // = 330, above the floor that is already painted.
                double d = std::hypot(x - tx, y - 150);
                if (d < 180) c.Blend(x, y, {255, 170, 80}, 0.35 * (1 - d / 180));
            }
        c.Rect(static_cast<int>(tx) - 4, 160, static_cast<int>(tx) + 4, 210, {70, 45, 25});
        c.Disc(tx, 148, 10, {255, 200, 80}, 4);
        c.Disc(tx, 140, 6, {255, 245, 190}, 3);
    }
    // Delete, start and exit between the two columns of slots.
    Button(c, 298, 329, 341, 355, false);
    c.Rect(314, 340, 326, 344, {120, 30, 20});
    Button(c, 294, 362, 342, 388, false);
    // Two-pixel columns, 16 high at the left and 2 at the right, form a triangle pointing right.
    for (int k = 0; k < 8; ++k) c.Rect(314 + k, 367 + k, 316 + k, 383 - k, {30, 90, 30});
    Button(c, 298, 399, 341, 419, false);
    c.Rect(313, 403, 327, 415, {60, 40, 25});
    return c;
}

// Character creation: parchment with a carved border.
Canvas CreateBack() {
    Canvas c(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            double n = 0.85 + 0.15 * Noise(x / 14.0, y / 14.0);
            c.At(x, y) = {225 * n, 205 * n, 160 * n};
        }
    // Three nested frames, each three pixels thick with a two-pixel gap, the middle one golden.
    for (int k = 0; k < 3; ++k) {
        Rgb edge = k == 1 ? Rgb{170, 130, 60} : Rgb{90, 60, 30};
        int m = 12 + k * 5;
        c.Rect(m, m, 640 - m, m + 3, edge);
        c.Rect(m, 480 - m - 3, 640 - m, 480 - m, edge);
        c.Rect(m, m, m + 3, 480 - m, edge);
        c.Rect(640 - m - 3, m, 640 - m, 480 - m, edge);
    }
    for (int corner = 0; corner < 4; ++corner)
        c.Disc(corner % 2 ? 610 : 30, corner / 2 ? 450 : 30, 10, {150, 40, 30}, 2);
    // The class name's plate, the four figures' rows with their marks, and
    // the name field.
    c.Rect(280, 84, 360, 106, {120, 90, 50});
    const Rgb marks[4] = {{200, 60, 40}, {60, 160, 60}, {210, 180, 60}, {120, 80, 200}};
    // Rows sit 24 pixels apart, at y = 319, 343, 367 and 391.
    for (int k = 0; k < 4; ++k) {
        const int y = 319 + 24 * k;
        c.Rect(108, y - 3, 140, y + 15, {245, 235, 200});
        c.Disc(90, y + 6, 7, marks[k], 1.5);
    }
    c.Rect(280, 383, 362, 403, {60, 45, 30});
    Button(c, 502, 370, 564, 398, false);  // OK
    Button(c, 528, 402, 574, 420, false);  // Back
    Arrow(c, 70, 215, 188, 269, false);
    Arrow(c, 443, 215, 561, 269, true);
    return c;
}

// A sheet of 10x10 cells: `columns` x `rows` colours running through the
// hues and brightnesses, with white and black first.
Canvas ColourSheet(int columns, int rows) {
    Canvas c(columns * 10, rows * 10);
    for (int n = 0; n < columns * rows; ++n) {
        Rgb col;
        if (n == 0)
            col = {255, 255, 255};
        else if (n == 1)
            col = {0, 0, 0};
        else {
            // Stepping the hue by the golden ratio keeps neighbouring cells apart in colour. The
            // brightness changes every seven cells between 0.55, 0.775 and 1.
            double hue = std::fmod(n * 0.61803398875, 1.0) * 6, v = 0.55 + 0.45 * ((n / 7) % 3) / 2;
            int i = static_cast<int>(hue);
            double f = hue - i, p = 0, q = 1 - f, t = f;
            // Each column is one sixth of the colour wheel, chosen by i. For n = 2 the hue is
            // about 1.42, so i = 1 and the colour is roughly 82, 140, 0.
            double r[6] = {1, q, p, p, t, 1}, g[6] = {t, 1, 1, q, p, p}, b[6] = {p, p, t, 1, 1, q};
            col = {255 * v * r[i], 255 * v * g[i], 255 * v * b[i]};
        }
        // Cells fill row by row: with 20 columns, n = 25 starts at x = 50, y = 10.
        int x0 = (n % columns) * 10, y0 = (n / columns) * 10;
        c.Rect(x0, y0, x0 + 10, y0 + 10, col);
    }
    return c;
}

bool WriteBitmaps(const std::string& out) {
    // The chain stops at the first failure; bitmaps already written stay on disk.
    return datakit::WriteFile(out, "title.bmp", Title().Bmp()) &&
           datakit::WriteFile(out, "login.bmp", Login().Bmp()) &&
           datakit::WriteFile(out, "charback.bmp", CharBack().Bmp()) &&
           datakit::WriteFile(out, "createcaric.bmp", CreateBack().Bmp()) &&
           datakit::WriteFile(out, "colorbar.bmp", ColourSheet(20, 10).Bmp()) &&
           datakit::WriteFile(out, "mun-col.bmp", ColourSheet(16, 16).Bmp());
}

}  // namespace

DATAKIT_WRITER(10, "bitmaps", WriteBitmaps);
