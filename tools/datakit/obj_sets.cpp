// objlist.txt and the object files under obj/: the four character classes
// with all their animations in 8 directions, three NPCs, three monsters, and
// the map objects (trees, houses, a burning brazier).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/datakit/datakit.h"
#include "tools/datakit/obj_canvas.h"

namespace datakit {
namespace {

// Fourteen decimals leave sin and cos at quarter turns tiny rather than exactly zero, so a test on
// a facing component should use a margin, as the eye tests in Figure do.
constexpr double kPi = 3.14159265358979;

// The facing of direction d as a unit vector on the screen (0 faces down,
// then clockwise in steps of 45 degrees).
void Facing(int d, double* fx, double* fy) {
    // d = 0 gives (0, 1), down; d = 2 gives (-1, 0), left; d = 4 gives (0, -1), up. Screen y grows
    // downwards, which is why the cosine is positive for down and the sine is negated.
    double a = d * kPi / 4;
    *fx = -std::sin(a);
    *fy = std::cos(a);
}

// Colours and gear of one figure. WriteObjects fills it by position, so the order of the fields
// matters: four colours, then optionally the weapon flag and its length in pixels.
struct Look {
    Rgb cloth, trim, skin, hair;
    bool weapon = false;
    double weaponLength = 14;
};

// Each pose turns into a few offsets (swing, bob, lean, crouch, arm raise) in Figure; the drawing
// code after the switch is shared by all of them.
enum class Pose { Idle, Walk, Run, Attack, Cast, Hit, PickUp };

// A standing figure in a 40 x 64 frame with its feet at (20, 60).
Picture Figure(const Look& look, int dir, Pose pose, int frame, int frames) {
    Picture p(40, 64);
    double fx, fy;
    Facing(dir, &fx, &fy);
    // t runs from 0 up to but not including 1, so a full sine period loops without a doubled
    // frame. A frame count of 0 gives t = 0 instead of a division by zero.
    const double t = frames > 0 ? static_cast<double>(frame) / frames : 0;
    double swing = 0, bob = 0, lean = 0, crouch = 0, armRaise = 0;
    switch (pose) {
        case Pose::Idle:
            bob = std::sin(t * 2 * kPi) * 0.8;
            break;
        case Pose::Walk:
            swing = std::sin(t * 2 * kPi) * 5;
            bob = std::fabs(swing) * 0.2;
            break;
        case Pose::Run:
            swing = std::sin(t * 2 * kPi) * 8;
            bob = std::fabs(swing) * 0.3;
            lean = 2;
            break;
        case Pose::Attack:
            // Half a sine period: the arm goes up and comes back once per animation. With 8 frames
            // it starts at 0, peaks at 14 in frame 4 and is down to about 5 in frame 7.
            armRaise = std::sin(t * kPi) * 14;
            lean = std::sin(t * kPi) * 3;
            break;
        case Pose::Cast:
            armRaise = 10 + std::sin(t * 2 * kPi) * 3;
            break;
        case Pose::Hit:
            lean = -3 * std::sin(t * kPi);
            break;
        case Pose::PickUp:
            // Crouching lowers the head and hips but not the feet. In a 4-frame animation the
            // values are 0, 7, 10 and 7 pixels, rounded.
            crouch = std::sin(t * kPi) * 10;
            break;
    }
    // The facing turned by a quarter, with y halved for the tilted view. Side 1 is the figure's
    // right: facing down, sx is -1, so its right hand lies on the left of the screen.
    const double sx = -fy, sy = fx * 0.5;  // the figure's side, foreshortened
    // top is the centre of the head, and shoulders, belt and hips hang from it at fixed distances.
    // Lean moves cx, while the feet are placed from the constant 20 and so stay planted.
    const double cx = 20 + fx * lean, top = 18 + crouch - bob;
    // Legs.
    const Rgb legs = Scale(look.cloth, 0.55);
    for (int side = -1; side <= 1; side += 2) {
        double hipX = cx + side * sx * 3.5, hipY = top + 24 + side * sy * 2;
        // The sign of side puts the two feet in opposite phase. Walking down in frame 2 of 8,
        // swing is 5, so one foot is at y 61.5 and the other at 56.5.
        double footX = 20 + side * sx * 4 + fx * swing * side, footY = 59 + fy * swing * side * 0.5;
        p.Line(hipX, hipY, footX, footY - 1, 2.2, legs);
        p.Ellipse(footX, footY, 2.6, 1.6, Scale(look.trim, 0.6));
    }
    // Body and head; the far arm first, the near one last.
    auto arm = [&](int side) {
        double shX = cx + side * sx * 7, shY = top + 10 + side * sy * 2;
        // The minus before swing makes each arm move against the leg on its own side. armRaise
        // lifts the hand by its full value and pushes it forward by half of it.
        double hx = shX + fx * (-swing * side * 0.6 + armRaise * 0.5),
               hy = shY + 11 - armRaise + fy * (-swing * side * 0.3);
        p.Line(shX, shY, hx, hy, 1.8, look.cloth);
        p.Ellipse(hx, hy, 1.8, 1.8, look.skin);
        // The weapon belongs to the right hand and is drawn within the arm call, so whatever
        // covers that arm, such as the body painted between the two calls, covers the weapon too.
        if (look.weapon && side == 1) {
            double wx = hx + fx * look.weaponLength * 0.7 + (pose == Pose::Attack ? 0 : 0),
                   wy = hy - look.weaponLength * (pose == Pose::Attack ? 0.2 + armRaise / 20 : 0.9);
            p.Line(hx, hy, wx, wy, 0.9, Rgb{0.8, 0.82, 0.86});
        }
    };
    const bool nearRight = sx > 0;
    arm(nearRight ? -1 : 1);
    p.Ellipse(cx, top + 16, 8, 11, look.cloth);
    p.Rect(static_cast<int>(cx - 7), static_cast<int>(top + 19), static_cast<int>(cx + 8),
           static_cast<int>(top + 21), look.trim);
    p.Ellipse(cx, top, 6.5, 7, look.skin);
    // Hair covers the back of the head; eyes look toward the facing.
    p.Ellipse(cx - fx * 2, top - 2 - fy * 1.5, 6.5, 5, look.hair);
    // Directions 3, 4 and 5 face away and get no eyes. In profile, directions 2 and 6, fy is
    // almost 0 and both eyes would fall on the same spot, so the inner test draws just one.
    if (fy > -0.3) {
        for (int side = -1; side <= 1; side += 2) {
            double ex = cx + fx * 3.5 + side * 2.3 * std::fabs(fy), ey = top + 1;
            if (std::fabs(fy) > 0.2 || side == (fx > 0 ? 1 : -1))
                p.Ellipse(ex, ey, 0.9, 1.1, Rgb{0.1, 0.08, 0.08}, false);
        }
    }
    arm(nearRight ? 1 : -1);
    // Painted after both arms so that the glow lies on top. Its radius grows with t from 3 to just
    // under 5, then starts over when the animation repeats.
    if (pose == Pose::Cast) p.Ellipse(cx + fx * 9, top + 2, 3 + t * 2, 3 + t * 2, {1, 0.9, 0.4});
    if (pose == Pose::Hit && frame % 2 == 1) p.Ellipse(cx + 5, top + 8, 3, 3, {1, 0.2, 0.1});
    return p;
}

// The ellipse is centred in the picture, so the radii have to stay below half the width and height
// to fit: 28 x 12 with radii 13 and 5 leaves one pixel on every side.
Picture Shadow(int w, int h, double rx, double ry) {
    Picture p(w, h);
    p.Ellipse(w / 2.0, h / 2.0, rx, ry, Rgb{0.05, 0.05, 0.08}, false);
    return p;
}

// An animation of `perDir` frames in each of 8 directions.
ObjAnimation FigureAnimation(const Look& look, Pose pose, int perDir) {
    ObjAnimation a;
    a.directions = 8;
    // The feet are at (20, 60) in the picture, so these offsets put them at (32, 0).
    // ShadowAnimation reaches the same point with its own centre: 18 + 14 and -6 + 6.
    a.offsetX = 12;  // the feet on the middle of the cell's diamond
    a.offsetY = -60;
    // Frames are stored direction by direction: frame f of direction d has index d * perDir + f.
    // Swapping the loops would mix up the facings.
    for (int d = 0; d < 8; ++d)
        for (int f = 0; f < perDir; ++f) a.Add(Figure(look, d, pose, f, perDir));
    return a;
}

// A shadow usable as the part of any figure animation.
ObjAnimation ShadowAnimation(int perDir) {
    ObjAnimation a;
    a.directions = 8;
    a.drawMode = 0;
    a.offsetX = 18;
    a.offsetY = -6;
    Picture s = Shadow(28, 12, 13, 5);
    // All frames are the same picture, so it makes no visible difference which one is shown with a
    // given frame of the figure.
    for (int i = 0; i < 8 * perDir; ++i) a.Add(s);
    return a;
}

// Character animations: idle w, walk w + 7, run w + 14, attack 2w + 21,
// cast 33, hit w + 35, pick up w + 44; the shadow is animation 49.
ObjSet CharacterSet(const char* name, const Look& base) {
    ObjSet set;
    set.name = name;
    set.animations.resize(50);
    constexpr int kShadow = 49;
    // The step of 7 between idle, walk and run leaves gaps above the five values of w. Attack uses
    // every second slot, 21 to 29, and the slots between stay empty. A sixth value would put pick
    // up on 49, the slot of the shadow.
    for (int w = 0; w < 5; ++w) {
        Look look = base;
        look.weapon = w > 0;
        // The weapon lengths are 14, 18, 22 and 26 for w = 1 to 4. For w = 0 the length has no
        // effect, because the weapon flag is off.
        look.weaponLength = 10 + 4 * w;
        set.animations[w] = FigureAnimation(look, Pose::Idle, 4);
        set.animations[w + 7] = FigureAnimation(look, Pose::Walk, 8);
        set.animations[w + 14] = FigureAnimation(look, Pose::Run, 8);
        set.animations[2 * w + 21] = FigureAnimation(look, Pose::Attack, 8);
        set.animations[w + 35] = FigureAnimation(look, Pose::Hit, 4);
        set.animations[w + 44] = FigureAnimation(look, Pose::PickUp, 4);
    }
    set.animations[33] = FigureAnimation(base, Pose::Cast, 12);
    // 12 frames per direction match the cast animation, the longest one, so the shadow has at
    // least as many frames as any animation that links to it.
    set.animations[kShadow] = ShadowAnimation(12);
    for (int i = 0; i < kShadow; ++i) {
        ObjAnimation& a = set.animations[i];
        // Slots that were not filled keep their default links. In the filled ones the shadow comes
        // first and the animation itself second, so that the figure is drawn over its shadow.
        if (a.frames.empty()) continue;
        a.partLinks[0] = kShadow;
        a.partLinks[1] = static_cast<u8>(i);
    }
    return set;
}

// An NPC: animation 0 of 8 frames (two idle variants of 4) per direction.
ObjSet NpcSet(const char* name, const Look& look) {
    ObjSet set;
    set.name = name;
    ObjAnimation a;
    a.directions = 8;
    a.offsetX = 12;
    a.offsetY = -60;
    // Each direction holds two runs of 4 frames, the idle pose and then the cast pose with its
    // glow. Passing f % 4 of 4 makes each run a complete cycle. The shadow gets 8 per direction to
    // match the sum.
    for (int d = 0; d < 8; ++d)
        for (int f = 0; f < 8; ++f)
            a.Add(Figure(look, d, f < 4 ? Pose::Idle : Pose::Cast, f % 4, 4));
    a.partLinks[0] = 1;
    a.partLinks[1] = 0;
    set.animations.push_back(a);
    set.animations.push_back(ShadowAnimation(8));
    return set;
}

enum class Beast { Slime, Wolf, Bones };

// anim is the slot number used by MonsterSet, not a running count: 2 walks, 4 attacks, 6 is hit
// and 8 dies; the values select the motion below.
Picture Monster(Beast kind, int dir, int anim, int frame) {
    Picture p(48, 48);
    double fx, fy;
    Facing(dir, &fx, &fy);
    // The divisor is the 8 frames per direction that MonsterSet adds; the two have to change
    // together, or the loops no longer close.
    const double t = frame / 8.0;
    const double squash = anim == 2 ? std::sin(t * 2 * kPi) * 2 : std::sin(t * 2 * kPi) * 0.7;
    const double lunge = anim == 4 ? std::sin(t * kPi) * 6 : 0;
    // Dying lowers the body by 2.5 pixels a frame. In frame 7 cy is 47.5, at the bottom edge of
    // the 48-pixel picture, so just the upper part is still in view.
    const double sink = anim == 8 ? frame * 2.5 : 0;
    const double cx = 24 + fx * lunge, cy = 30 + fy * lunge * 0.5 + sink;
    switch (kind) {
        case Beast::Slime:
            // Width gains what height loses, which reads as a wobble of constant volume. Walking,
            // the radii go from 16 x 9 in frame 2 to 12 x 13 in frame 6.
            p.Ellipse(cx, cy + 4, 14 + squash, 11 - squash, {0.3, 0.8, 0.35});
            p.Ellipse(cx - 4, cy - 1, 3, 3, {0.8, 1, 0.85}, false);
            p.Ellipse(cx + fx * 5 - 3, cy + 2 + fy * 2, 1.5, 2, {0.05, 0.1, 0.05}, false);
            p.Ellipse(cx + fx * 5 + 3, cy + 2 + fy * 2, 1.5, 2, {0.05, 0.1, 0.05}, false);
            break;
        case Beast::Wolf: {
            const Rgb fur{0.45, 0.42, 0.4};
            // The body is set back from the facing and the head, below, set forward. Facing left,
            // the body is centred at cx + 6 and the head at cx - 9.
            p.Ellipse(cx - fx * 6, cy - fy * 2, 11, 7, fur);
            for (int leg = -1; leg <= 1; leg += 2)
                p.Line(cx + leg * 6, cy + 4, cx + leg * 6 + fx * squash, cy + 14, 1.6,
                       Scale(fur, 0.7));
            p.Ellipse(cx + fx * 9, cy - 4 + fy * 3, 6, 5, fur);
            p.Triangle(cx + fx * 9 - 4, cy - 7, cx + fx * 9 - 1, cy - 14, cx + fx * 9, cy - 7,
                       Scale(fur, 0.8));
            p.Triangle(cx + fx * 9 + 4, cy - 7, cx + fx * 9 + 1, cy - 14, cx + fx * 9, cy - 7,
                       Scale(fur, 0.8));
            p.Ellipse(cx + fx * 13, cy - 3 + fy * 4, 1.3, 1.3, {0.9, 0.8, 0.1}, false);
            break;
        }
        case Beast::Bones: {
            const Rgb bone{0.9, 0.88, 0.8};
            p.Line(cx, cy - 8, cx, cy + 6, 2, bone);
            for (int r = 0; r < 3; ++r)
                p.Line(cx - 6, cy - 6 + r * 4, cx + 6, cy - 6 + r * 4, 1, bone);
            p.Line(cx, cy + 6, cx - 5 - squash, cy + 17, 1.4, bone);
            p.Line(cx, cy + 6, cx + 5 + squash, cy + 17, 1.4, bone);
            p.Ellipse(cx, cy - 14, 6, 6, bone);
            p.Ellipse(cx - 2 + fx * 2, cy - 14, 1.5, 1.8, {0.1, 0, 0}, false);
            p.Ellipse(cx + 2 + fx * 2, cy - 14, 1.5, 1.8, {0.1, 0, 0}, false);
            break;
        }
    }
    // The hit mark blinks on even frames, so it already shows in frame 0; Figure blinks its own on
    // odd frames.
    if (anim == 6 && frame % 2 == 0) p.Ellipse(cx, cy - 4, 4, 4, {1, 0.15, 0.1}, false);
    return p;
}

// Monster animations: idle 0, walk 2, attack 4, hit 6, death 8, and the
// shadow 9; 8 frames per direction.
ObjSet MonsterSet(const char* name, Beast kind) {
    ObjSet set;
    set.name = name;
    // Resizing first keeps the reference taken in the loop valid and fixes the slot numbers. Slots
    // 1, 3, 5 and 7 stay empty.
    set.animations.resize(10);
    for (int anim : {0, 2, 4, 6, 8}) {
        ObjAnimation& a = set.animations[anim];
        a.directions = 8;
        a.offsetX = 8;
        a.offsetY = -40;
        a.partLinks[0] = 9;
        a.partLinks[1] = static_cast<u8>(anim);
        for (int d = 0; d < 8; ++d)
            for (int f = 0; f < 8; ++f) a.Add(Monster(kind, d, anim, f));
    }
    set.animations[9] = ShadowAnimation(8);
    return set;
}

// Trees: 0 a pine, 1 a broad tree, 2 a bush; 3 a tree shadow. Each tree is
// drawn as its shadow, then itself.
ObjSet TreeSet() {
    // The part links name animations by index, and the index is the order of the push_back calls
    // below. Moving a block means renumbering the links. The bush sets no links and so has no
    // shadow part.
    ObjSet set;
    set.name = "나무";
    {
        Picture p(64, 112);
        p.Rect(29, 84, 35, 106, {0.4, 0.26, 0.13});
        // The bases step up by 20 while each triangle is 34 high, so a layer covers the tip of the
        // one below: the first tip is at y 54, the second base at 68.
        for (int layer = 0; layer < 4; ++layer) {
            double y = 88 - layer * 20, half = 28 - layer * 6;
            p.Triangle(32 - half, y, 32 + half, y, 32, y - 34,
                       Mix({0.08, 0.35, 0.15}, {0.2, 0.55, 0.25}, layer / 4.0));
        }
        for (int i = 0; i < 60; ++i) {
            int x = static_cast<int>(Hash2(i, 1, 7) * 64),
                y = static_cast<int>(Hash2(i, 2, 7) * 96);
            // Light specks land on pixels already drawn, so the outline stays intact, and above y
            // 86, which keeps them off the lower trunk.
            if (p.IsOn(x, y) && y < 86) p.Set(x, y, {0.35, 0.7, 0.35});
        }
        ObjAnimation a;
        a.offsetX = 0;
        a.offsetY = -104;
        a.Add(p);
        a.partLinks[0] = 3;
        a.partLinks[1] = 0;
        set.animations.push_back(a);
    }
    {
        Picture p(80, 104);
        p.Line(40, 100, 40, 60, 4, {0.42, 0.28, 0.15});
        p.Line(40, 70, 26, 52, 2, {0.42, 0.28, 0.15});
        p.Line(40, 66, 56, 50, 2, {0.42, 0.28, 0.15});
        for (int i = 0; i < 14; ++i) {
            // Leaf clumps are centred within x 16 to 64 and y 14 to 58, with radii from 10 to 18,
            // given a hash between 0 and 1. The third argument differs from the pine's, so the two
            // trees don't share a pattern.
            double x = 16 + Hash2(i, 3, 9) * 48, y = 14 + Hash2(i, 4, 9) * 44;
            double r = 10 + Hash2(i, 5, 9) * 8;
            p.Ellipse(x, y, r, r * 0.85,
                      Mix({0.12, 0.42, 0.12}, {0.35, 0.65, 0.2}, Hash2(i, 6, 9)));
        }
        ObjAnimation a;
        a.offsetX = -8;
        a.offsetY = -98;
        a.Add(p);
        a.partLinks[0] = 3;
        a.partLinks[1] = 1;
        set.animations.push_back(a);
    }
    {
        Picture p(48, 32);
        for (int i = 0; i < 7; ++i)
            p.Ellipse(10 + i * 4.5, 18 - (i % 3) * 3, 9, 8,
                      Mix({0.15, 0.45, 0.1}, {0.3, 0.6, 0.2}, Hash2(i, 1, 3)));
        for (int i = 0; i < 6; ++i)
            p.Ellipse(8 + i * 6, 10 + (i % 2) * 6, 1.3, 1.3, {0.9, 0.2, 0.3}, false);
        ObjAnimation a;
        a.offsetX = 8;
        a.offsetY = -24;
        a.Add(p);
        set.animations.push_back(a);
    }
    {
        ObjAnimation a;
        a.drawMode = 0;
        a.offsetX = 8;
        a.offsetY = -8;
        a.Add(Shadow(56, 18, 26, 8));
        set.animations.push_back(a);
    }
    return set;
}

// An isometric house: walls on the two front faces of a w x d block, a
// pitched roof, a door and windows.
Picture House(int imgW, int imgH, double cx, double base, double halfW, double wallH, Rgb wall,
              Rgb roof) {
    Picture p(imgW, imgH);
    // Front-left face.
    for (int x = static_cast<int>(cx - halfW); x < cx; ++x) {
        double yBottom = base - (x - (cx - halfW)) * 0.5;
        for (int y = static_cast<int>(yBottom - wallH); y < yBottom; ++y) {
            // Timber is 2 pixels thick, repeated every 18 rows counted up from the wall's foot and
            // every 24 columns from its left end. Counting from yBottom makes the horizontal beams
            // follow the slope of the wall.
            bool beam = static_cast<int>(yBottom - y) % 18 < 2 ||
                        (x - static_cast<int>(cx - halfW)) % 24 < 2;
            p.Set(x, y, beam ? Rgb{0.35, 0.22, 0.12} : Scale(wall, 0.85 + 0.1 * Hash2(x, y)));
        }
    }
    // Front-right face.
    for (int x = static_cast<int>(cx); x < cx + halfW; ++x) {
        double yBottom = base - halfW * 0.5 + (x - cx) * 0.5;
        for (int y = static_cast<int>(yBottom - wallH); y < yBottom; ++y) {
            bool beam =
                static_cast<int>(yBottom - y) % 18 < 2 || (x - static_cast<int>(cx)) % 24 < 2;
            // This face is darker than the left one, 0.65 to 0.75 against 0.85 to 0.95, as if lit
            // from the left; the front roof slopes use 1.0 and 0.78 to agree.
            p.Set(x, y, beam ? Rgb{0.3, 0.19, 0.1} : Scale(wall, 0.65 + 0.1 * Hash2(x, y, 1)));
        }
    }
    // Door on the left face, windows on the right.
    const double doorX = cx - halfW * 0.5;
    for (int x = static_cast<int>(doorX - 6); x < doorX + 6; ++x) {
        // The same formula as in the loop of the left face, so the door's foot follows the wall. A
        // change to one has to be made in the other, and likewise for the windows and the right
        // face.
        double yBottom = base - (x - (cx - halfW)) * 0.5;
        for (int y = static_cast<int>(yBottom - 26); y < yBottom; ++y)
            p.Set(x, y, {0.3, 0.17, 0.08});
    }
    for (int k = 0; k < 2; ++k) {
        // The windows start at 20% and 65% of the face. For the cottage, with halfW 72, that is x
        // 94.4 and 126.8, well inside the right end at 152.
        double wx0 = cx + halfW * (0.2 + 0.45 * k);
        for (int x = static_cast<int>(wx0); x < wx0 + 10; ++x) {
            double yBottom = base - halfW * 0.5 + (x - cx) * 0.5;
            for (int y = static_cast<int>(yBottom - wallH + 10); y < yBottom - wallH + 22; ++y)
                p.Set(x, y, {0.95, 0.85, 0.45});
        }
    }
    // A hipped roof over the wall tops: four slopes up to an apex above the
    // footprint's middle, overhanging the walls by a few pixels. The back
    // slopes first, then the front ones.
    const double o = 6;  // overhang
    // The picture must have room for the overhang and the apex. For the cottage, top is 116, lx is
    // 2, rx is 158 of 160 and ay is 12.8.
    const double top = base - wallH;
    const double lx = cx - halfW - o, ly = top - halfW * 0.5;
    const double bx = cx, by = top + o * 0.5;
    const double rx = cx + halfW + o, ry = top - halfW * 0.5;
    const double tx = cx, ty = top - halfW - o * 0.5;
    const double ax = cx, ay = top - halfW * 0.5 - wallH * 1.4;
    p.Triangle(lx, ly, tx, ty, ax, ay, Scale(roof, 0.55));
    p.Triangle(tx, ty, rx, ry, ax, ay, Scale(roof, 0.5));
    auto slope = [&](double x0, double y0, double x1, double y1, double shade) {
        p.Triangle(x0, y0, x1, y1, ax, ay, Scale(roof, shade));
        // Shingle rows parallel to the eave.
        for (int k = 1; k < 8; ++k) {
            const double t = k / 8.0;
            // Both ends move the same share of the way to the apex, so the rows get shorter as
            // they rise; at k = 4 a row is half as long as the eave.
            p.Line(x0 + (ax - x0) * t, y0 + (ay - y0) * t, x1 + (ax - x1) * t, y1 + (ay - y1) * t,
                   0.5, Scale(roof, shade * 0.75));
        }
    };
    slope(lx, ly, bx, by, 1.0);
    slope(bx, by, rx, ry, 0.78);
    // A chimney on the right slope.
    p.Rect(static_cast<int>(cx + halfW * 0.35), static_cast<int>(ay + wallH * 0.35),
           static_cast<int>(cx + halfW * 0.35 + 8), static_cast<int>(ay + wallH * 0.75),
           {0.5, 0.3, 0.25});
    return p;
}

// Houses: 0 a cottage, 1 a large house; 2 their shadow.
ObjSet HouseSet() {
    // As in TreeSet, links depend on the order of insertion: both houses name animation 2, which
    // must remain the shadow added last.
    ObjSet set;
    set.name = "집";
    {
        ObjAnimation a;
        a.offsetX = -32;
        a.offsetY = -140;
        a.Add(House(160, 168, 80, 164, 72, 48, {0.85, 0.8, 0.65}, {0.65, 0.2, 0.15}));
        a.partLinks[0] = 2;
        a.partLinks[1] = 0;
        set.animations.push_back(a);
    }
    {
        ObjAnimation a;
        a.offsetX = -64;
        a.offsetY = -196;
        a.Add(House(224, 232, 112, 228, 104, 64, {0.78, 0.74, 0.7}, {0.2, 0.3, 0.55}));
        a.partLinks[0] = 2;
        a.partLinks[1] = 1;
        set.animations.push_back(a);
    }
    {
        ObjAnimation a;
        a.drawMode = 0;
        a.offsetX = -16;
        a.offsetY = -24;
        a.Add(Shadow(120, 50, 58, 22));
        set.animations.push_back(a);
    }
    return set;
}

// A brazier with a flickering fire (an animated object that gives light).
ObjSet BrazierSet() {
    ObjSet set;
    set.name = "화로";
    set.lightSize = 40;
    ObjAnimation a;
    a.drawMode = 5;
    a.offsetX = 16;
    a.offsetY = -44;
    for (int f = 0; f < 6; ++f) {
        Picture p(32, 48);
        p.Rect(13, 30, 19, 46, {0.3, 0.3, 0.32});
        p.Ellipse(16, 30, 10, 4, {0.45, 0.45, 0.48});
        // Six steps of 60 degrees make one full period, so frame 5 leads back into frame 0. flick
        // takes the values 0, 0.87, 0.87, 0, -0.87 and -0.87, and moves the inner flame sideways
        // while the outer one changes width.
        double flick = std::sin(f * kPi / 3);
        p.Ellipse(16, 20 - flick, 7 + flick, 11, {1, 0.45, 0.05}, false);
        p.Ellipse(16 + flick, 22, 4, 7, {1, 0.85, 0.3}, false);
        a.Add(p);
    }
    set.animations.push_back(a);
    return set;
}

// One line of objlist.txt with the content of its object file. group and number are printed as
// three digits each, so both should stay within 0 to 999 to keep the key six digits wide.
struct Listed {
    int group, number;
    const char* file;
    ObjSet set;
};

// Builds all the sets first, then writes each file and collects its list line. The list is written
// last, so a failed object file returns false before objlist.txt is touched, while object files
// written earlier stay on disk.
bool WriteObjects(const std::string& out) {
    std::vector<Listed> sets;
    const Rgb skin{0.95, 0.78, 0.62};
    sets.push_back(
        {0, 1, "chungbi.obj",
         CharacterSet("청비", {{0.2, 0.35, 0.75}, {0.9, 0.85, 0.4}, skin, {0.15, 0.1, 0.08}})});
    sets.push_back(
        {0, 2, "asura.obj",
         CharacterSet("아수라", {{0.7, 0.15, 0.12}, {0.2, 0.2, 0.2}, skin, {0.3, 0.1, 0.05}})});
    sets.push_back(
        {0, 3, "garuda.obj",
         CharacterSet("가루다", {{0.85, 0.65, 0.15}, {0.4, 0.25, 0.1}, skin, {0.9, 0.85, 0.7}})});
    sets.push_back(
        {0, 4, "shiva.obj",
         CharacterSet("시바", {{0.45, 0.2, 0.6}, {0.85, 0.85, 0.9}, skin, {0.05, 0.05, 0.1}})});
    sets.push_back({1, 1, "npc_merchant.obj",
                    NpcSet("상인", {{0.3, 0.55, 0.3}, {0.8, 0.7, 0.3}, skin, {0.4, 0.3, 0.2}})});
    sets.push_back(
        {1, 2, "npc_smith.obj",
         NpcSet("대장장이", {{0.4, 0.3, 0.25}, {0.2, 0.2, 0.2}, skin, {0.1, 0.1, 0.1}, true, 12})});
    sets.push_back(
        {1, 3, "npc_healer.obj",
         NpcSet("치료사", {{0.95, 0.95, 0.95}, {0.8, 0.2, 0.2}, skin, {0.7, 0.5, 0.2}})});
    sets.push_back({2, 1, "mon_slime.obj", MonsterSet("슬라임", Beast::Slime)});
    sets.push_back({2, 2, "mon_wolf.obj", MonsterSet("늑대", Beast::Wolf)});
    sets.push_back({2, 3, "mon_bones.obj", MonsterSet("해골", Beast::Bones)});
    sets.push_back({12, 1, "trees.obj", TreeSet()});
    sets.push_back({12, 2, "houses.obj", HouseSet()});
    sets.push_back({12, 3, "brazier.obj", BrazierSet()});

    std::string list;
    char line[64];
    for (const Listed& l : sets) {
        if (!WriteFile(out, std::string("obj/") + l.file, ObjectFileBytes(l.set))) return false;
        // Group 12, number 1 gives "012001 trees.obj". The buffer has room for a file name of 54
        // characters; a longer one would be cut and lose its line end.
        std::snprintf(line, sizeof line, "%03d%03d %s\r\n", l.group, l.number, l.file);
        list += line;
    }
    // Object files registered elsewhere follow the built-in ones, in the same line format. Each is
    // built just before it is written, unlike the sets above, which are all in memory at once.
    for (const RegisteredObjectFile& r : RegisteredObjectFiles()) {
        if (!WriteFile(out, std::string("obj/") + r.file, ObjectFileBytes(r.build()))) return false;
        std::snprintf(line, sizeof line, "%03d%03d %s\r\n", r.group, r.number, r.file);
        list += line;
    }
    // This line has to come after the registered files too; it is as wide as a key but carries no
    // file name.
    list += "999999\r\n";
    return WriteFile(out, "objlist.txt", list);
}

}  // namespace
}  // namespace datakit

// WriteObjects is in an unnamed namespace inside datakit, so it can be named this way only within
// this source file, and the registration has to stay here.
DATAKIT_WRITER(30, "obj", datakit::WriteObjects);
