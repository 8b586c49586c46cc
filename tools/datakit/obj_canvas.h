// Small drawing helpers for the data kit's pictures (RGB565 with a
// transparency mask), the run-length frame encoder and the object-file
// writer.
#pragma once
#include <cmath>
#include <string>
#include <vector>

#include "tools/datakit/datakit.h"

namespace datakit {

// Sprite sets of the sample install folder (group * 256 + number).
constexpr u32 kSetMerchant = 257, kSetSmith = 258, kSetHealer = 259;
constexpr u32 kSetTrees = 12 * 256 + 1, kSetHouses = 12 * 256 + 2, kSetBrazier = 12 * 256 + 3;
// Ground tiles of tile.ltf (tile 0 is never drawn).
enum : int {
    kTileGrass1 = 1,
    kTileGrass2,
    kTileGrass3,
    kTileFlowers,
    kTilePath,
    kTileStone,
    kTileWater,
    kTileSand,
    kTileCount
};
constexpr int kSampleMapSide = 64;

struct Rgb {
    double r, g, b;  // 0..1
};

inline Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
inline Rgb Scale(Rgb a, double k) {
    return {a.r * k, a.g * k, a.b * k};
}

inline u16 To565(Rgb c) {
    auto ch = [](double v, int max) {
        int i = static_cast<int>(std::lround(v * max));
        return i < 0 ? 0 : (i > max ? max : i);
    };
    return static_cast<u16>(ch(c.r, 31) << 11 | ch(c.g, 63) << 5 | ch(c.b, 31));
}

// Deterministic value noise in 0..1.
inline double Hash2(int x, int y, int seed = 0) {
    unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u +
                 static_cast<unsigned>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}
inline double Noise2(double x, double y, int seed = 0) {
    int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    double fx = x - xi, fy = y - yi;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    double a = Hash2(xi, yi, seed), b = Hash2(xi + 1, yi, seed), c = Hash2(xi, yi + 1, seed),
           d = Hash2(xi + 1, yi + 1, seed);
    return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
}

// An image with a transparency mask.
class Picture {
  public:
    Picture(int w, int h) : w(w), h(h), px(static_cast<size_t>(w) * h), on(px.size(), 0) {}
    void Set(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        px[static_cast<size_t>(y) * w + x] = To565(c);
        on[static_cast<size_t>(y) * w + x] = 1;
    }
    bool IsOn(int x, int y) const {
        return x >= 0 && y >= 0 && x < w && y < h && on[static_cast<size_t>(y) * w + x];
    }
    // Filled ellipse, shaded from `c` in the centre to 70 % at the rim when `shade`.
    void Ellipse(double cx, double cy, double rx, double ry, Rgb c, bool shade = true) {
        for (int y = static_cast<int>(cy - ry) - 1; y <= cy + ry + 1; ++y)
            for (int x = static_cast<int>(cx - rx) - 1; x <= cx + rx + 1; ++x) {
                double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                double d = dx * dx + dy * dy;
                if (d <= 1) Set(x, y, shade ? Scale(c, 1.0 - 0.3 * d - 0.15 * dx) : c);
            }
    }
    void Rect(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Set(x, y, c);
    }
    // Filled triangle.
    void Triangle(double ax, double ay, double bx, double by, double cx, double cy, Rgb c) {
        int minX = static_cast<int>(std::floor(std::fmin(ax, std::fmin(bx, cx))));
        int maxX = static_cast<int>(std::ceil(std::fmax(ax, std::fmax(bx, cx))));
        int minY = static_cast<int>(std::floor(std::fmin(ay, std::fmin(by, cy))));
        int maxY = static_cast<int>(std::ceil(std::fmax(ay, std::fmax(by, cy))));
        for (int y = minY; y <= maxY; ++y)
            for (int x = minX; x <= maxX; ++x) {
                double px = x + 0.5, py = y + 0.5;
                double d1 = (px - bx) * (ay - by) - (ax - bx) * (py - by);
                double d2 = (px - cx) * (by - cy) - (bx - cx) * (py - cy);
                double d3 = (px - ax) * (cy - ay) - (cx - ax) * (py - ay);
                bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
                if (!(neg && pos)) Set(x, y, c);
            }
    }
    // A thick line: the pixels within r of the segment.
    void Line(double x0, double y0, double x1, double y1, double r, Rgb c) {
        const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
        const int minX = static_cast<int>(std::floor(std::fmin(x0, x1) - r));
        const int maxX = static_cast<int>(std::ceil(std::fmax(x0, x1) + r));
        const int minY = static_cast<int>(std::floor(std::fmin(y0, y1) - r));
        const int maxY = static_cast<int>(std::ceil(std::fmax(y0, y1) + r));
        for (int y = minY; y <= maxY; ++y)
            for (int x = minX; x <= maxX; ++x) {
                const double px = x + 0.5 - x0, py = y + 0.5 - y0;
                double t = len2 > 0 ? (px * dx + py * dy) / len2 : 0;
                t = t < 0 ? 0 : (t > 1 ? 1 : t);
                const double ex = px - t * dx, ey = py - t * dy;
                if (ex * ex + ey * ey <= r * r) Set(x, y, c);
            }
    }

    int w, h;
    std::vector<u16> px;
    std::vector<u8> on;
};

// The run-length stream of a picture: per row, transparent runs as (key, n)
// and opaque runs as (n, pixels); an opaque run never has the key as its
// length, and a pixel equal to the key is nudged by one.
inline std::vector<u16> EncodeRle(const Picture& p, u16 key) {
    std::vector<u16> out;
    for (int y = 0; y < p.h; ++y) {
        int x = 0;
        while (x < p.w) {
            int start = x;
            if (!p.IsOn(x, y)) {
                while (x < p.w && !p.IsOn(x, y)) ++x;
                out.push_back(key);
                out.push_back(static_cast<u16>(x - start));
            } else {
                while (x < p.w && p.IsOn(x, y) && x - start < 0x7FFF) ++x;
                int n = x - start;
                if (n == key) {  // a run that long would read as a marker
                    --x;
                    --n;
                }
                out.push_back(static_cast<u16>(n));
                for (int i = start; i < x; ++i) {
                    u16 c = p.px[static_cast<size_t>(y) * p.w + i];
                    out.push_back(c == key ? static_cast<u16>(c ^ 1) : c);
                }
            }
        }
    }
    return out;
}

// One animation of an object file.
struct ObjAnimation {
    int directions = 1;
    int width = 0, height = 0;
    int offsetX = 0, offsetY = 0;
    int drawMode = 5;
    u16 key = 0xF81F;  // magenta marks transparent runs
    u8 partLinks[10] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::vector<std::vector<u16>> frames;  // encoded streams

    void Add(const Picture& p) {
        width = p.w;
        height = p.h;
        frames.push_back(EncodeRle(p, key));
    }
};

struct ObjSet {
    std::string name;
    u16 lightSize = 0;
    std::vector<ObjAnimation> animations;
};

// Object files that other writers build; WriteObjects writes them and lists
// them in objlist.txt after its own sets. Register at static initialisation
// with DATAKIT_OBJECT_FILE.
struct RegisteredObjectFile {
    int group, number;
    const char* file;
    ObjSet (*build)();
};
inline std::vector<RegisteredObjectFile>& RegisteredObjectFiles() {
    static std::vector<RegisteredObjectFile> files;
    return files;
}
inline bool RegisterObjectFile(int group, int number, const char* file, ObjSet (*build)()) {
    RegisteredObjectFiles().push_back({group, number, file, build});
    return true;
}

// The object file's bytes: set header, animation headers, streams.
inline std::vector<u8> ObjectFileBytes(const ObjSet& set) {
    Bytes b;
    b.text(set.name, 256);
    for (int i = 0; i < 12; ++i) b.u16v(0);
    b.u16v(set.lightSize);
    b.u16v(0);
    b.u16v(static_cast<unsigned>(set.animations.size()));
    b.zeros(410);
    for (const ObjAnimation& a : set.animations) {
        b.zeros(258);
        b.u16v(static_cast<unsigned>(a.frames.size()));
        b.zeros(4);
        for (int i = 0; i < 256; ++i)
            b.u32v(i < static_cast<int>(a.frames.size()) ? static_cast<u32>(a.frames[i].size())
                                                         : 0);
        b.u16v(a.width);
        b.u16v(a.height);
        b.u16v(static_cast<u16>(a.offsetX));
        b.u16v(static_cast<u16>(a.offsetY));
        b.zeros(4);
        b.u8v(static_cast<unsigned>(a.drawMode));
        b.u8v(0);
        b.u16v(a.key);
        b.u16v(a.directions);
        for (u8 l : a.partLinks) b.u8v(l);
        b.zeros(92);
    }
    // The streams, written straight into the buffer (little-endian tokens).
    size_t tokens = 0;
    for (const ObjAnimation& a : set.animations)
        for (const auto& f : a.frames) tokens += f.size();
    size_t at = b.data.size();
    b.data.resize(at + tokens * 2);
    u8* out = b.data.data();
    for (const ObjAnimation& a : set.animations)
        for (const auto& f : a.frames)
            for (u16 t : f) {
                out[at++] = static_cast<u8>(t);
                out[at++] = static_cast<u8>(t >> 8);
            }
    return b.data;
}

}  // namespace datakit

#define DATAKIT_OBJECT_FILE(group, number, file, build)           \
    static const bool DATAKIT_CONCAT(datakit_object_, __LINE__) = \
        datakit::RegisterObjectFile(group, number, file, build)
