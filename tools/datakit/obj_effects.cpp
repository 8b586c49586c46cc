// The effect sprite sets under obj/: hit splashes (1025), ground marks
// (1026), the spells of the four schools (1027..1030), cast glows (1031,
// 1032), spell glows on the ground (1033), arrows (2052), items on the
// ground (2306) and the one-shot animations of advancements (2312).
//
// Anchors: an effect at a cell is drawn from the cell's left vertex, whose
// diamond centre lies 32 pixels to the right; a flying effect from a point
// 32 pixels above that line, so its centre is at (32, 0) from the anchor.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/datakit/datakit.h"
#include "tools/datakit/obj_canvas.h"

namespace datakit {
namespace {

// Draws the frames of effects and ground items by arithmetic and packs them into object sets.
// Glowing shapes are summed on a Light and then turned into a Picture, solid ones go straight onto
// a Picture, and ObjAnimation::Add encodes the result as the next frame. The position of an
// animation in its set stands for a splash kind, a school, a spell, an item kind or an advancement
// code, so the push order matters. Scattered details come from Hash2, which makes every run give
// the same pictures. The set builders are registered at the end and run when called through the
// stored pointers.
constexpr double kPi = 3.14159265358979;

// A canvas of light: colours add up where shapes overlap, and every pixel
// that received some light becomes opaque in the picture.
class Light {
  public:
    Light(int w, int h) : w_(w), h_(h), c_(static_cast<size_t>(w) * h, Rgb{0, 0, 0}) {}
    void Add(int x, int y, Rgb c) {
        // Shapes may reach over the edge; the part outside is dropped, so callers need no
        // clipping.
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        Rgb& d = c_[static_cast<size_t>(y) * w_ + x];
        // Sums may pass 1 here and are limited only in ToPicture, so the order in which shapes are
        // added does not matter.
        d = {d.r + c.r, d.g + c.g, d.b + c.b};
    }
    // A soft round glow, brightest in the middle.
    void Glow(double cx, double cy, double rx, double ry, Rgb c) {
        for (int y = static_cast<int>(cy - ry) - 1; y <= cy + ry + 1; ++y)
            for (int x = static_cast<int>(cx - rx) - 1; x <= cx + rx + 1; ++x) {
                const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                // t is 1 in the centre and 0 at the rim. Squaring it softens the edge: halfway
                // out, a quarter of the colour is left.
                const double t = 1 - std::sqrt(dx * dx + dy * dy);
                if (t > 0) Add(x, y, Scale(c, t * t));
            }
    }
    // A glowing ring (an ellipse outline of the given thickness).
    void Ring(double cx, double cy, double rx, double ry, double thick, Rgb c) {
        for (int y = static_cast<int>(cy - ry - thick) - 1; y <= cy + ry + thick + 1; ++y)
            for (int x = static_cast<int>(cx - rx - thick) - 1; x <= cx + rx + thick + 1; ++x) {
                const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                // The distance from the outline is measured in units of rx, so a flat ring is
                // thinner at its top and bottom. With rx 32, ry 15 and thick 1.8 the band reaches
                // 1.8 pixels to each side but only about 0.8 up and down.
                const double off = std::fabs(std::sqrt(dx * dx + dy * dy) - 1) * rx;
                if (off < thick) Add(x, y, Scale(c, 1 - off / thick));
            }
    }
    // A beam made of overlapping glows, about two for each pixel of length. Their light adds up,
    // so a thicker line is also a brighter one: with r 3 the middle reaches about 1.4 times c.
    void Line(double x0, double y0, double x1, double y1, double r, Rgb c) {
        const double len = std::hypot(x1 - x0, y1 - y0);
        // At least one step, so that a line of no length does not divide by zero below.
        const int n = std::max(1, static_cast<int>(len * 2));
        for (int i = 0; i <= n; ++i) {
            const double t = static_cast<double>(i) / n;
            Glow(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, r, r, Scale(c, 0.35));
        }
    }
    Picture ToPicture() const {
        Picture p(w_, h_);
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const Rgb& c = c_[static_cast<size_t>(y) * w_ + x];
                // Very faint light stays transparent; otherwise the dark rim of each glow would
                // become opaque, nearly black pixels.
                if (c.r + c.g + c.b < 0.06) continue;
                // Each channel is cut off on its own, so strong light turns paler: three times {1,
                // 0.45, 0.1} becomes {1, 1, 0.3}, yellow instead of orange.
                p.Set(x, y, {std::min(c.r, 1.0), std::min(c.g, 1.0), std::min(c.b, 1.0)});
            }
        return p;
    }

  private:
    int w_, h_;
    std::vector<Rgb> c_;
};

// Starts an animation whose top left corner lies at the given offset from the anchor. In each set
// here offsetX plus the x of the drawing's centre is 32, the middle of the diamond, as in 12 + 20
// or -4 + 36. A change of canvas width therefore needs a new offset.
ObjAnimation Anim(int offsetX, int offsetY, int drawMode = 0) {
    ObjAnimation a;
    a.directions = 1;
    a.offsetX = offsetX;
    a.offsetY = offsetY;
    a.drawMode = drawMode;
    return a;
}

// School colours: fire, water, wind, spirit.
const Rgb kSchool[4] = {{1.0, 0.45, 0.1}, {0.25, 0.65, 1.0}, {0.4, 1.0, 0.45}, {0.75, 0.35, 1.0}};

// ---- 1025: hit splashes, 40 x 40 around the body's middle -----------------

const Rgb kSplash[4] = {{0.85, 0.05, 0.05}, {0.5, 0.02, 0.08}, {0.9, 0.88, 0.78}, {0.3, 0.8, 0.2}};

// Frame f of 0..5: the middle blob shrinks from a radius of 9 to 2 while ten drops fly outward.
Picture Splash(int kind, int f) {
    Picture p(40, 40);
    const double t = f / 5.0;
    const Rgb c = kSplash[kind];
    p.Ellipse(20, 20, 7 * (1 - t) + 2, 6 * (1 - t) + 2, c);
    for (int i = 0; i < 10; ++i) {
        // The hash takes the drop and the kind but not the frame, so a drop keeps its direction
        // through the animation.
        const double a = Hash2(i, kind, 3) * 2 * kPi;
        const double dist = 4 + (10 + 8 * Hash2(i, kind, 4)) * t;
        // The 0.8 flattens the spread, and the squared term pulls the drops down faster and
        // faster, 9 pixels by the last frame.
        const double x = 20 + std::cos(a) * dist, y = 20 + std::sin(a) * dist * 0.8 + 9 * t * t;
        const double r = 3.2 * (1 - 0.6 * t);
        p.Ellipse(x, y, r, r, Scale(c, 0.8 + 0.2 * Hash2(i, 9)));
    }
    return p;
}

ObjSet HitSplashSet() {
    ObjSet set;
    set.name = "타격";
    for (int kind = 0; kind < 4; ++kind) {
        // 40 pixels wide and 50 up puts the splash's centre at (32, -30) from the anchor, above
        // the ground line.
        ObjAnimation a = Anim(12, -50);
        for (int f = 0; f < 6; ++f) a.Add(Splash(kind, f));
        set.animations.push_back(a);
    }
    return set;
}

// ---- 1026: ground marks, a stack of 1..4 stains on the diamond ------------

Picture Marks(int kind, int stack) {
    Picture p(48, 24);
    const Rgb c = Scale(kSplash[kind], 0.75);
    // Stacks 0..3 draw 1, 3, 5 and 7 blots. The hashes leave out the stack, so each higher stack
    // keeps the blots of the one below and adds two.
    for (int i = 0; i <= stack * 2; ++i) {
        const double x = 24 + (Hash2(i, kind, 11) - 0.5) * 26,
                     y = 12 + (Hash2(i, kind, 12) - 0.5) * 10;
        const double r = 4 + 3 * Hash2(i, kind, 13);
        // Half as high as wide, to lie flat on the ground, and without shading.
        p.Ellipse(x, y, r, r * 0.5, Scale(c, 0.8 + 0.2 * Hash2(i, 14)), false);
    }
    return p;
}

ObjSet GroundMarkSet() {
    ObjSet set;
    set.name = "흔적";
    for (int kind = 0; kind < 4; ++kind) {
        ObjAnimation a = Anim(8, -12);
        // The frames are not a sequence in time: the frame number is the stack height less one.
        for (int s = 0; s < 4; ++s) a.Add(Marks(kind, s));
        set.animations.push_back(a);
    }
    return set;
}

// ---- 1027..1030: the spells ------------------------------------------------

// Sparkles rising around a body, a ring at its feet (heal, focus).
ObjAnimation RisingSparkles(Rgb c, Rgb ring, int frames) {
    ObjAnimation a = Anim(8, -76);
    for (int f = 0; f < frames; ++f) {
        Light l(48, 80);
        // t stops short of 1, because a frame at 1 would repeat frame 0. The ring's sine and the
        // sparkles' phase both have period 1, so the animation loops without a jump.
        const double t = static_cast<double>(f) / frames;
        l.Ring(24, 72, 18 + 2 * std::sin(t * 2 * kPi), 6, 2.5, Scale(ring, 0.9));
        for (int i = 0; i < 12; ++i) {
            // Each sparkle starts at its own height and wraps to the bottom at the top. Its light
            // has faded to nothing by then, which hides the wrap.
            const double phase = std::fmod(Hash2(i, 1, 21) + t, 1.0);
            const double x = 24 + (Hash2(i, 2, 21) - 0.5) * 34, y = 74 - phase * 70;
            l.Glow(x, y, 3.5, 3.5, Scale(c, 1.5 * (1 - phase)));
        }
        a.Add(l.ToPicture());
    }
    return a;
}

// A projectile: `flight` frames of a flickering ball, then a burst.
ObjAnimation Projectile(Rgb core, Rgb outer, int flight, int burst, bool shard) {
    // The centre (32, 32) of the 64 x 64 canvas lands at (32, 0), the point given above for flying
    // effects.
    ObjAnimation a = Anim(0, -32);
    for (int f = 0; f < flight; ++f) {
        Light l(64, 64);
        if (shard) {
            // An eighth of a turn per frame. The shard looks the same after half a turn, so four
            // flight frames make a closed loop.
            const double ang = f * kPi / 4;
            const double dx = std::cos(ang) * 10, dy = std::sin(ang) * 5;
            l.Line(32 - dx, 32 - dy, 32 + dx, 32 + dy, 4, Scale(outer, 1.4));
            l.Glow(32, 32, 5, 5, core);
        } else {
            // Runs through 0, 1, 0, -1, so the ball gets wider as it gets lower and repeats after
            // four frames.
            const double flick = std::sin(f * kPi / 2);
            l.Glow(32, 32, 11 + flick, 10 - flick, Scale(outer, 1.2));
            l.Glow(32, 32, 6, 6, core);
            // A trail of four sparks to the left of the ball, at x 26, 22, 18 and 14.
            for (int i = 0; i < 4; ++i)
                l.Glow(26 - i * 4, 33 + (i % 2) * 2, 3, 3, Scale(outer, 0.6));
        }
        a.Add(l.ToPicture());
    }
    for (int f = 0; f < burst; ++f) {
        Light l(64, 64);
        // Starts above 0 and ends at exactly 1, where the core has gone dark and a thin, faint
        // ring of radius 28 is left.
        const double t = static_cast<double>(f + 1) / burst;
        l.Ring(32, 32, 6 + 22 * t, 5 + 18 * t, 4 * (1 - t) + 1, Scale(outer, 1.3 * (1 - t) + 0.2));
        l.Glow(32, 32, 14 * (1 - t) + 2, 12 * (1 - t) + 2, Scale(core, 1 - t));
        for (int i = 0; i < 8; ++i) {
            // The frame is part of this hash, so the sparks jitter from frame to frame, unlike the
            // drops of Splash.
            const double ang = i * kPi / 4 + Hash2(i, f, 5);
            l.Glow(32 + std::cos(ang) * 26 * t, 32 + std::sin(ang) * 20 * t, 2.5, 2.5,
                   Scale(outer, 1 - t * 0.7));
        }
        a.Add(l.ToPicture());
    }
    return a;
}

// Ice crystals growing out of the ground around the target, then shattering.
ObjAnimation Freeze() {
    ObjAnimation a = Anim(0, -70);
    const Rgb ice{0.55, 0.85, 1.0}, white{0.9, 0.95, 1.0};
    for (int f = 0; f < 8; ++f) {
        Light l(64, 80);
        // Full height is reached at frame 4; frames 5, 6 and 7 then shatter by 1/3, 2/3 and 1.
        const double grow = std::min(1.0, (f + 1) / 5.0);
        const double shatter = f < 5 ? 0 : (f - 4) / 3.0;
        for (int i = 0; i < 7; ++i) {
            const double x = 12 + i * 6.7, h = (18 + 22 * Hash2(i, 31)) * grow;
            // Crystal 3 is the middle one and stays in place; those on either side move outward,
            // the outer two by 18 pixels at the end.
            const double out = (i - 3) * 6 * shatter;
            l.Line(x + out, 72 - 14 * shatter, x + out + (i - 3) * 1.5, 72 - h - 10 * shatter, 3,
                   Scale(ice, 1.5 * (1 - 0.6 * shatter)));
        }
        l.Glow(32, 60, 18, 10, Scale(white, 0.6 * grow * (1 - shatter)));
        a.Add(l.ToPicture());
    }
    return a;
}

// A green funnel of wind turning around the caster.
ObjAnimation Whirlwind() {
    ObjAnimation a = Anim(0, -88);
    const Rgb c = kSchool[2];
    for (int f = 0; f < 8; ++f) {
        Light l(64, 96);
        for (int i = 0; i < 9; ++i) {
            // Nine rings from the foot at y 90 up to y 10, with radii growing from 6 to 28.4.
            const double y = 90 - i * 10, r = 6 + i * 2.8;
            // Eight frames make one full turn, so the funnel loops. The 0.7 per ring sets each one
            // ahead of the ring below, which gives the twist.
            const double ang = f * kPi / 4 + i * 0.7;
            l.Ring(32 + std::sin(ang) * 3, y, r, r * 0.3, 1.6, Scale(c, 0.9));
            l.Glow(32 + std::cos(ang) * r, y, 2.5, 2.5, Rgb{0.9, 1, 0.9});
        }
        a.Add(l.ToPicture());
    }
    return a;
}

// A pulsing shell around the caster.
ObjAnimation Shield(Rgb c) {
    ObjAnimation a = Anim(0, -70);
    for (int f = 0; f < 8; ++f) {
        Light l(64, 80);
        // Swings between 0.4 and 1.0 once in eight frames.
        const double pulse = 0.7 + 0.3 * std::sin(f * kPi / 4);
        l.Ring(32, 44, 22, 32, 3, Scale(c, pulse));
        // The inner ring grows by three pixels and starts again every four frames, so it runs
        // twice for each pulse.
        l.Ring(32, 44, 18 + f % 4, 27 + f % 4, 1.5, Scale(c, 0.5));
        a.Add(l.ToPicture());
    }
    return a;
}

// A violet bolt from the sky onto the target, then the burst.
ObjAnimation SpiritStrike() {
    ObjAnimation a = Anim(0, -118);
    const Rgb c = kSchool[3], white{1, 0.9, 1};
    for (int f = 0; f < 8; ++f) {
        Light l(64, 128);
        if (f < 4) {
            double x = 32, y = 0;
            // The bolt's tip is at 30, 60, 90 and 120 in the first four frames.
            const double end = 30 + f * 30;
            for (int s = 0; y < end && s < 12; ++s) {
                // Each step goes down at most 12 pixels and sideways up to 9 from the middle. With
                // the frame in the hash the path is a new one each time, which makes the bolt
                // flicker.
                const double nx = 32 + (Hash2(s, f, 41) - 0.5) * 18, ny = std::min(end, y + 12);
                // A narrow white core and a wide violet halo over the same segment.
                l.Line(x, y, nx, ny, 2.5, Scale(white, 1.3));
                l.Line(x, y, nx, ny, 5, Scale(c, 0.5));
                x = nx;
                y = ny;
            }
        } else {
            // Runs from 0.25 to 1 over frames 4..7; at 1 the white flash is gone and only the ring
            // at the target's feet remains.
            const double t = (f - 3) / 4.0;
            l.Ring(32, 118, 8 + 22 * t, 3 + 7 * t, 3, Scale(c, 1.4 * (1 - t) + 0.2));
            l.Glow(32, 104, 16 * (1 - t) + 4, 22 * (1 - t) + 4, Scale(white, 1 - t));
        }
        a.Add(l.ToPicture());
    }
    return a;
}

// The two animations follow the spell numbers of kSpells in defs_files.cpp: for school 1, ids 50
// and 51 are the freeze and the ice arrow. Swapping the pushes would swap the spells' pictures.
ObjSet SpellSet(int school) {
    ObjSet set;
    switch (school) {
        case 0:
            set.name = "화염계";
            set.animations.push_back(RisingSparkles({0.5, 1.0, 0.4}, {0.9, 0.8, 0.3}, 8));
            set.animations.push_back(Projectile({1, 0.95, 0.6}, kSchool[0], 4, 6, false));
            break;
        case 1:
            set.name = "수계";
            set.animations.push_back(Freeze());
            set.animations.push_back(Projectile({0.9, 0.97, 1}, kSchool[1], 4, 5, true));
            break;
        case 2:
            set.name = "풍계";
            set.animations.push_back(Whirlwind());
            set.animations.push_back(Shield(kSchool[2]));
            break;
        // School 3; an ObjSet with a name and two animations comes back for other values too.
        default:
            set.name = "영계";
            set.animations.push_back(SpiritStrike());
            set.animations.push_back(RisingSparkles({0.95, 0.85, 1}, kSchool[3], 8));
            break;
    }
    return set;
}

// ---- 1031, 1032, 1033: glows ----------------------------------------------

// A column of light rising around the caster while the spell is cast.
ObjSet CastGlowSet() {
    ObjSet set;
    set.name = "시전광";
    for (int s = 0; s < 4; ++s) {
        ObjAnimation a = Anim(8, -72);
        for (int f = 0; f < 6; ++f) {
            Light l(48, 80);
            const double t = f / 5.0;
            // Glows two rows apart and three pixels high overlap into an unbroken column that is
            // dark at the top and brightest at the bottom.
            for (int y = 0; y < 80; y += 2)
                l.Glow(24, y, 10 + 4 * t, 3, Scale(kSchool[s], 0.5 * (y / 80.0) * (1 - 0.5 * t)));
            for (int i = 0; i < 6; ++i) {
                // t reaches 1 in the last frame, so the sparks have then gone round once and stand
                // where they began.
                const double ph = std::fmod(Hash2(i, s, 51) + t, 1.0);
                l.Glow(24 + (Hash2(i, 52) - 0.5) * 28, 76 - ph * 70, 3, 3, Scale(kSchool[s], 1.4));
            }
            a.Add(l.ToPicture());
        }
        set.animations.push_back(a);
    }
    return set;
}

// A magic circle on the ground under the caster, turning.
ObjSet CasterGlowSet() {
    ObjSet set;
    set.name = "마법진";
    for (int s = 0; s < 4; ++s) {
        ObjAnimation a = Anim(-4, -18);
        for (int f = 0; f < 8; ++f) {
            Light l(72, 36);
            // Full strength up to frame 5, then 2/3 and 1/3.
            const double fade = f < 6 ? 1 : (8 - f) / 3.0;
            l.Ring(36, 18, 32, 15, 1.8, Scale(kSchool[s], fade));
            l.Ring(36, 18, 22, 10, 1.2, Scale(kSchool[s], 0.8 * fade));
            for (int i = 0; i < 6; ++i) {
                // Six lights 60 degrees apart move 15 degrees per frame, so the pattern repeats
                // after four frames. Their path lies midway between the two rings (27 between 32
                // and 22).
                const double ang = i * kPi / 3 + f * kPi / 12;
                l.Glow(36 + std::cos(ang) * 27, 18 + std::sin(ang) * 12.5, 3, 2,
                       Scale({1, 1, 1}, 0.8 * fade));
            }
            a.Add(l.ToPicture());
        }
        set.animations.push_back(a);
    }
    return set;
}

// The soft light a spell casts on the ground below it.
ObjSet SpellGlowSet() {
    ObjSet set;
    set.name = "마법광";
    for (int s = 0; s < 4; ++s) {
        ObjAnimation a = Anim(4, -12);
        for (int f = 0; f < 4; ++f) {
            Light l(56, 24);
            // The light grows over the four frames: 0.35, 0.55, 0.75 and 0.95.
            l.Glow(28, 12, 26, 11, Scale(kSchool[s], 0.35 + 0.2 * f));
            a.Add(l.ToPicture());
        }
        set.animations.push_back(a);
    }
    return set;
}

// ---- 2052: arrows in 16 directions (0 up, clockwise) ------------------------

ObjSet ArrowSet() {
    ObjSet set;
    set.name = "화살";
    ObjAnimation a = Anim(12, -20, 5);
    // The directions are stored as 16 frames of a single animation, with directions left at 1.
    for (int d = 0; d < 16; ++d) {
        Picture p(40, 40);
        const double ang = d * kPi / 8;
        // The screen's y axis points down, hence the minus. Direction 4 gives (1, 0): the shaft
        // runs from (7, 20) to (33, 20), pointing right.
        const double ux = std::sin(ang), uy = -std::cos(ang);
        const double hx = 20 + ux * 13, hy = 20 + uy * 13, tx = 20 - ux * 13, ty = 20 - uy * 13;
        p.Line(tx, ty, hx, hy, 1.0, {0.55, 0.35, 0.15});
        // Fletching at the tail, a steel head at the front.
        const double px = -uy, py = ux;
        // (px, py) is the unit vector across the shaft; adding and subtracting it gives the two
        // outer corners of each triangle.
        p.Triangle(tx, ty, tx + ux * 5 + px * 3.5, ty + uy * 5 + py * 3.5, tx + ux * 5 - px * 3.5,
                   ty + uy * 5 - py * 3.5, {0.95, 0.95, 0.9});
        p.Triangle(hx + ux * 4, hy + uy * 4, hx - ux * 2 + px * 3, hy - uy * 2 + py * 3,
                   hx - ux * 2 - px * 3, hy - uy * 2 - py * 3, {0.75, 0.78, 0.82});
        a.Add(p);
    }
    set.animations.push_back(a);
    return set;
}

// ---- 2306: items on the ground, three falling frames and the lying one -----

void DrawItem(Picture& p, int kind, double cx, double by) {
    // The numbers are the item kinds of defs_files.cpp, with 0 for gold. Kinds without a drawing
    // of their own, such as 5, get the bag.
    switch (kind) {
        case 0:  // gold coins
            // Two rows of three coins, from the remainder and the whole part of i / 3.
            for (int i = 0; i < 6; ++i)
                p.Ellipse(cx - 6 + (i % 3) * 6, by - 3 - (i / 3) * 4, 4, 2.5, {1, 0.82, 0.2});
            break;
        case 1:  // red potion
        case 2:  // blue potion
            p.Ellipse(cx, by - 6, 6, 6, kind == 1 ? Rgb{0.85, 0.1, 0.1} : Rgb{0.15, 0.3, 0.9});
            p.Rect(static_cast<int>(cx - 2), static_cast<int>(by - 16), static_cast<int>(cx + 2),
                   static_cast<int>(by - 10), {0.8, 0.85, 0.9});
            p.Rect(static_cast<int>(cx - 2), static_cast<int>(by - 18), static_cast<int>(cx + 2),
                   static_cast<int>(by - 16), {0.5, 0.3, 0.1});
            break;
        case 3:  // sword
            p.Line(cx - 10, by - 2, cx + 8, by - 14, 1.3, {0.8, 0.82, 0.88});
            p.Line(cx - 9, by - 8, cx - 5, by + 1, 1.2, {0.6, 0.45, 0.15});
            break;
        case 4:  // bow: a curved stave and its string
            for (int i = 0; i < 12; ++i) {
                // Twelve short lines follow an arc from -1.2 to 1.2 radians. Its ends are at about
                // cx -/+ 8.4 and by - 6.2, which is where the string is tied.
                const double a0 = -1.2 + i * 0.2, a1 = a0 + 0.2;
                p.Line(cx + std::sin(a0) * 9, by - 4 - std::cos(a0) * 6, cx + std::sin(a1) * 9,
                       by - 4 - std::cos(a1) * 6, 0.9, {0.5, 0.3, 0.1});
            }
            p.Line(cx - 8.4, by - 6.2, cx + 8.4, by - 6.2, 0.4, {0.9, 0.9, 0.85});
            break;
        case 6:  // staff with a fire orb
            p.Line(cx - 11, by - 1, cx + 9, by - 11, 1.2, {0.45, 0.28, 0.12});
            p.Ellipse(cx + 10, by - 12, 3.5, 3.5, {1, 0.35, 0.1});
            break;
        case 13:  // arrows
            for (int i = 0; i < 3; ++i)
                p.Line(cx - 9, by - 2 - i * 2, cx + 9, by - 7 - i * 2, 0.7, {0.6, 0.4, 0.2});
            break;
        case 14:  // book
            p.Rect(static_cast<int>(cx - 8), static_cast<int>(by - 9), static_cast<int>(cx + 8),
                   static_cast<int>(by), {0.45, 0.15, 0.1});
            p.Rect(static_cast<int>(cx - 7), static_cast<int>(by - 8), static_cast<int>(cx + 7),
                   static_cast<int>(by - 6), {0.95, 0.9, 0.8});
            break;
        case 15:  // scroll
            p.Rect(static_cast<int>(cx - 8), static_cast<int>(by - 7), static_cast<int>(cx + 8),
                   static_cast<int>(by - 1), {0.92, 0.85, 0.65});
            p.Ellipse(cx - 8, by - 4, 2, 3.5, {0.75, 0.65, 0.45});
            p.Ellipse(cx + 8, by - 4, 2, 3.5, {0.75, 0.65, 0.45});
            break;
        default:  // a bag
            p.Ellipse(cx, by - 6, 7, 6, {0.55, 0.4, 0.25});
            p.Rect(static_cast<int>(cx - 2), static_cast<int>(by - 14), static_cast<int>(cx + 2),
                   static_cast<int>(by - 11), {0.4, 0.28, 0.15});
            break;
    }
}

ObjSet GroundItemSet() {
    ObjSet set;
    set.name = "바닥물품";
    // The animation number is the item kind, so all 16 are needed, even those that show the same
    // bag.
    for (int kind = 0; kind < 16; ++kind) {
        ObjAnimation a = Anim(16, -40, 5);
        for (int f = 0; f < 4; ++f) {
            Picture p(32, 48);
            // The item hangs 33, 22 and 11 pixels up, then lies on the ground.
            const double lift = f < 3 ? (3 - f) * 11 : 0;
            // The shadow stays on the ground line and widens from a radius of 3.5 to 9 as the item
            // comes down. It is drawn first so that the item covers it.
            p.Ellipse(16, 42, 9 - lift / 6, 3 - lift / 20, {0.1, 0.12, 0.08}, false);
            DrawItem(p, kind, 16, 42 - lift);
            a.Add(p);
        }
        set.animations.push_back(a);
    }
    return set;
}

// ---- 2312: one-shot animations of advancements ------------------------------

ObjSet OneShotSet() {
    ObjSet set;
    set.name = "승급";
    // 0 promotion, 1..5 a weapon skill, 6 magic power.
    const Rgb colours[7] = {{1, 0.85, 0.3}, {0.85, 0.9, 1}, {0.5, 1, 0.4}, {1, 0.5, 0.2},
                            {0.7, 0.4, 1},  {1, 0.3, 0.3},  {0.3, 0.55, 1}};
    // The code is both the index into colours and the animation number.
    for (int code = 0; code < 7; ++code) {
        ObjAnimation a = Anim(8, -90);
        for (int f = 0; f < 8; ++f) {
            Light l(48, 96);
            const double t = f / 7.0;
            const double fade = f < 6 ? 1 : (8 - f) / 3.0;
            // Only promotion and magic power get the column of light, which is brighter toward the
            // bottom and widens with time.
            if (code == 0 || code == 6)
                for (int y = 0; y < 96; y += 2)
                    l.Glow(24, y, 8 + 6 * t, 3,
                           Scale(colours[code], 0.45 * fade * (0.3 + y / 137.0)));
            const int stars = code == 0 ? 10 : 8;
            for (int i = 0; i < stars; ++i) {
                const double ang = i * 2 * kPi / stars + t * 3;
                // For magic power the stars spread in a ring from radius 4 to 22 at a fixed
                // height. For the rest they circle at radius 14 and climb 80 pixels, staggered in
                // three heights by i % 3.
                const double r = code == 6 ? 4 + 18 * t : 14;
                const double y = code == 6 ? 50 : 88 - t * 80 + (i % 3) * 6;
                l.Glow(24 + std::cos(ang) * r, y + std::sin(ang) * r * 0.4, 3, 3,
                       Scale(colours[code], 1.5 * fade));
            }
            a.Add(l.ToPicture());
        }
        set.animations.push_back(a);
    }
    return set;
}

// The registry stores plain function pointers without arguments, so each school needs its own
// small wrapper.
ObjSet Spell0() {
    return SpellSet(0);
}
ObjSet Spell1() {
    return SpellSet(1);
}
ObjSet Spell2() {
    return SpellSet(2);
}
ObjSet Spell3() {
    return SpellSet(3);
}

}  // namespace
}  // namespace datakit

// Group 4 numbers 1..9 are sets 1025..1033; 8/4 is 2052; 9/2 2306; 9/8 2312.
DATAKIT_OBJECT_FILE(4, 1, "fx_hit.obj", datakit::HitSplashSet);
// Registering only stores the numbers, the file name and the builder; no frame is drawn during
// static initialisation.
DATAKIT_OBJECT_FILE(4, 2, "fx_marks.obj", datakit::GroundMarkSet);
DATAKIT_OBJECT_FILE(4, 3, "fx_fire.obj", datakit::Spell0);
DATAKIT_OBJECT_FILE(4, 4, "fx_water.obj", datakit::Spell1);
DATAKIT_OBJECT_FILE(4, 5, "fx_wind.obj", datakit::Spell2);
DATAKIT_OBJECT_FILE(4, 6, "fx_spirit.obj", datakit::Spell3);
DATAKIT_OBJECT_FILE(4, 7, "fx_castglow.obj", datakit::CastGlowSet);
DATAKIT_OBJECT_FILE(4, 8, "fx_circle.obj", datakit::CasterGlowSet);
DATAKIT_OBJECT_FILE(4, 9, "fx_spellglow.obj", datakit::SpellGlowSet);
DATAKIT_OBJECT_FILE(8, 4, "fx_arrow.obj", datakit::ArrowSet);
DATAKIT_OBJECT_FILE(9, 2, "ground_items.obj", datakit::GroundItemSet);
DATAKIT_OBJECT_FILE(9, 8, "fx_oneshot.obj", datakit::OneShotSet);
