// The sprite sets of the login and character screens: the screen sheet
// (2311) with its ten animations in order (panels, pressed buttons, slot
// frame, portraits with the empty-slot picture, server row bars) and the
// creation screen's class figures (2310), four classes of eight frames.
//
// Each picture is drawn where the screens put it, so its size follows from
// the screens' boxes: the pressed looks cover the buttons that the backdrops
// (bitmaps.cpp) show in their normal look.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/datakit/datakit.h"
#include "tools/datakit/obj_canvas.h"

namespace datakit {
namespace {

constexpr double kPi = 3.14159265358979;

// Colours shared with the backdrops' normal-look buttons.
const Rgb kPanel{0.10, 0.13, 0.30};
const Rgb kPanelEdge{0.55, 0.62, 0.85};
const Rgb kRowBar{0.20, 0.28, 0.55};
const Rgb kRowPressed{0.45, 0.55, 0.90};
const Rgb kGold{0.95, 0.78, 0.30};
const Rgb kPressed{0.55, 0.35, 0.10};

ObjAnimation Anim() {
    ObjAnimation a;
    a.directions = 1;
    a.drawMode = 5;
    return a;
}

// A rectangle with a border of `edge` pixels in another colour.
Picture Framed(int w, int h, Rgb fill, Rgb border, int edge = 1) {
    Picture p(w, h);
    p.Rect(0, 0, w, h, border);
    p.Rect(edge, edge, w - edge, h - edge, fill);
    return p;
}

// A button seen pressed: darker, with its shading reversed (light at the
// bottom right) and a small mark in the middle.
Picture PressedButton(int w, int h, bool round) {
    Picture p(w, h);
    if (round) {
        p.Ellipse(w / 2.0, h / 2.0, w / 2.0, h / 2.0, Scale(kPressed, 0.8), false);
        p.Ellipse(w / 2.0 + 1, h / 2.0 + 1, w / 2.0 - 4, h / 2.0 - 4, kPressed);
        p.Ellipse(w / 2.0 + 1, h / 2.0 + 1, 4, 4, kGold, false);
        return p;
    }
    p.Rect(0, 0, w, h, Scale(kPressed, 0.6));
    p.Rect(2, 2, w, h, Scale(kGold, 0.7));
    p.Rect(2, 2, w - 2, h - 2, kPressed);
    p.Rect(w / 2 - 3, h / 2 - 1, w / 2 + 3, h / 2 + 2, kGold);
    return p;
}

// An arrow pointing left or right in a box, pressed.
Picture PressedArrow(int w, int h, bool right) {
    Picture p(w, h);
    const double cy = h / 2.0, tip = right ? w - 6 : 6, back = right ? 12 : w - 12;
    p.Triangle(tip, cy, back, 4, back, h - 4, Scale(kPressed, 0.7));
    p.Triangle(tip + (right ? -4 : 4), cy, back, 9, back, h - 9, kGold);
    return p;
}

// ---- 2311: the screen sheet ----------------------------------------------

// 0: the server list, at (288, 264): a title strip over the four rows.
Picture ServerListPanel() {
    Picture p = Framed(76, 88, kPanel, kPanelEdge);
    p.Rect(2, 2, 74, 18, Scale(kPanelEdge, 0.6));
    for (int i = 0; i < 3; ++i) p.Ellipse(12 + 26 * i, 10, 4, 4, kGold);  // three server gems
    return p;
}

// 1: the ID and password panel, at (288, 275); the fields' text lines are
// at y = 287 and 321 from x = 295.
Picture FieldsPanel() {
    Picture p = Framed(150, 64, kPanel, kPanelEdge);
    p.Rect(5, 9, 120, 27, {0.02, 0.03, 0.08});
    p.Rect(5, 43, 120, 61, {0.02, 0.03, 0.08});
    // A head for the ID, a key for the password.
    p.Ellipse(134, 14, 4, 4, kGold);
    p.Ellipse(134, 24, 7, 4, kGold);
    p.Ellipse(130, 52, 4, 4, kGold);
    p.Rect(133, 51, 145, 53, kGold);
    p.Rect(142, 51, 144, 57, kGold);
    return p;
}

// 5: a character slot, at its origin: the portrait window at (8, 9), the
// name plate at y = 44 ending at x = 194, the five figures' fields at
// x = 168 (the first, blue, at y = 25).
Picture SlotFrame() {
    Picture p = Framed(200, 150, {0.18, 0.14, 0.11}, {0.60, 0.45, 0.25}, 2);
    p.Rect(6, 7, 88, 141, {0.05, 0.04, 0.03});  // portrait window
    p.Rect(100, 40, 198, 58, {0.08, 0.06, 0.05});
    const int rows[5] = {25, 63, 82, 101, 120};
    const Rgb marks[5] = {
        {0.3, 0.45, 1.0}, {0.9, 0.3, 0.2}, {0.3, 0.8, 0.3}, {0.9, 0.8, 0.3}, {0.6, 0.4, 0.9}};
    for (int i = 0; i < 5; ++i) {
        p.Rect(164, rows[i] - 2, 196, rows[i] + 13, {0.08, 0.06, 0.05});
        p.Ellipse(154, rows[i] + 5, 5, 5, marks[i]);
    }
    return p;
}

const Rgb kClassColour[4] = {
    {0.80, 0.15, 0.12}, {0.55, 0.25, 0.75}, {0.20, 0.60, 0.25}, {0.85, 0.65, 0.15}};

// 6: portraits 78 x 130, frame = class; frame 4 the empty slot.
Picture Portrait(int cls) {
    Picture p(78, 130);
    for (int y = 0; y < 130; ++y)
        p.Rect(0, y, 78, y + 1, Mix({0.12, 0.12, 0.18}, Scale(kClassColour[cls], 0.4), y / 130.0));
    const Rgb skin{0.93, 0.76, 0.60};
    p.Ellipse(39, 118, 34, 30, kClassColour[cls]);             // shoulders
    p.Rect(33, 70, 45, 92, Scale(skin, 0.9));                  // neck
    p.Ellipse(39, 55, 20, 25, skin);                           // face
    p.Ellipse(39, 36, 22, 12, Scale(kClassColour[cls], 0.5));  // hair or hood
    p.Ellipse(31, 56, 2.5, 2, {0.1, 0.1, 0.1}, false);
    p.Ellipse(47, 56, 2.5, 2, {0.1, 0.1, 0.1}, false);
    p.Rect(34, 68, 44, 70, {0.6, 0.3, 0.3});
    return p;
}

Picture EmptyPortrait() {
    Picture p(78, 130);
    p.Rect(0, 0, 78, 130, {0.30, 0.30, 0.32});
    p.Ellipse(39, 118, 34, 30, {0.45, 0.45, 0.48}, false);
    p.Ellipse(39, 55, 20, 25, {0.45, 0.45, 0.48}, false);
    // A plus: a new character may go here.
    p.Rect(35, 40, 43, 70, {0.85, 0.85, 0.85});
    p.Rect(24, 51, 54, 59, {0.85, 0.85, 0.85});
    return p;
}

// A one-pixel frame for an index no screen draws, so that the later
// animations keep their numbers.
Picture Placeholder() {
    Picture p(1, 1);
    p.Set(0, 0, {1, 0, 1});
    return p;
}

ObjSet ScreenSheet() {
    ObjSet set;
    set.name = "화면";
    // An animation has one frame size: smaller frames are padded with
    // transparent pixels on the right and at the bottom.
    auto one = [&](const std::vector<Picture>& frames) {
        int w = 0, h = 0;
        for (const Picture& f : frames) {
            w = std::max(w, f.w);
            h = std::max(h, f.h);
        }
        ObjAnimation a = Anim();
        for (const Picture& f : frames) {
            Picture padded(w, h);
            padded.px.assign(static_cast<size_t>(w) * h, 0);
            for (int y = 0; y < f.h; ++y)
                for (int x = 0; x < f.w; ++x) {
                    const size_t from = static_cast<size_t>(y) * f.w + x;
                    const size_t to = static_cast<size_t>(y) * w + x;
                    padded.px[to] = f.px[from];
                    padded.on[to] = f.on[from];
                }
            a.Add(padded);
        }
        set.animations.push_back(a);
    };
    one({ServerListPanel()});                                                    // 0
    one({FieldsPanel()});                                                        // 1
    one({PressedButton(46, 46, true), PressedButton(34, 35, true)});             // 2 OK, Cancel
    one({Placeholder()});                                                        // 3
    one({PressedButton(43, 26, false), PressedButton(48, 26, false),             // 4 delete, start,
         PressedButton(43, 20, false)});                                         //   exit
    one({SlotFrame()});                                                          // 5
    one({Portrait(0), Portrait(1), Portrait(2), Portrait(3), EmptyPortrait()});  // 6
    one({PressedButton(62, 28, false), PressedButton(46, 18, false)});           // 7 OK, Back
    one({PressedArrow(118, 54, false), PressedArrow(118, 54, true)});            // 8 left, right
    one({Framed(71, 15, kRowBar, Scale(kRowBar, 0.6)),                           // 9 row bar,
         Framed(71, 15, kRowPressed, Scale(kRowPressed, 0.6))});                 //   pressed
    return set;
}

// ---- 2310: the class figures of the creation screen -----------------------

// A figure 160 x 190 with its feet at (80, 180): the class's cloth, weapon
// and an aura that circles it over the eight frames.
Picture ClassFigure(int cls, int f) {
    Picture p(160, 190);
    const double t = f / 8.0, breathe = std::sin(t * 2 * kPi) * 1.5;
    const Rgb cloth = kClassColour[cls], dark = Scale(cloth, 0.55);
    const Rgb skin{0.93, 0.76, 0.60};
    p.Ellipse(80, 182, 40, 7, {0.15, 0.12, 0.10}, false);  // shadow
    // The aura behind: a ring of sparks, one brighter spark moving round.
    for (int i = 0; i < 12; ++i) {
        const double a = i * kPi / 6 + t * 2 * kPi / 12;
        const double r = i == 0 ? 5 : 2.5;
        p.Ellipse(80 + std::cos(a) * 62, 100 + std::sin(a) * 75, r, r,
                  i == 0 ? Rgb{1, 1, 0.8} : Scale(cloth, 1.3));
    }
    p.Line(66, 120, 62, 178, 7, dark);  // legs
    p.Line(94, 120, 98, 178, 7, dark);
    p.Ellipse(80, 95 - breathe, 26, 38, cloth);  // body
    p.Rect(56, 112, 104, 120, Scale(kGold, 0.8));
    p.Line(56, 70 - breathe, 42, 118, 6, cloth);  // arms
    p.Line(104, 70 - breathe, 118, 118, 6, cloth);
    p.Ellipse(80, 45 - breathe, 17, 19, skin);  // head
    p.Ellipse(80, 33 - breathe, 18, 9, dark);
    switch (cls) {
        case 0:  // sword
            p.Line(120, 118, 140, 40 + breathe, 2.5, {0.85, 0.86, 0.92});
            p.Line(112, 112, 128, 124, 2, kGold);
            break;
        case 1:  // a staff with a glowing stone
            p.Line(40, 178, 36, 50, 2.5, {0.45, 0.30, 0.15});
            p.Ellipse(36, 46, 7 + breathe, 7 + breathe, {0.7, 0.5, 1.0});
            break;
        case 2:  // bow
            for (int i = 0; i < 14; ++i) {
                const double a0 = -1.1 + i * 0.157, a1 = a0 + 0.157;
                p.Line(122 + std::cos(a0) * 14, 100 + std::sin(a0) * 50, 122 + std::cos(a1) * 14,
                       100 + std::sin(a1) * 50, 2, {0.50, 0.32, 0.12});
            }
            p.Line(129, 55, 129, 145, 0.6, {0.95, 0.95, 0.9});
            break;
        default:  // a great mace
            p.Line(122, 120, 132, 50, 3, {0.45, 0.30, 0.15});
            p.Ellipse(133, 46, 11, 11, {0.55, 0.55, 0.6});
            break;
    }
    return p;
}

ObjSet ClassFigureSet() {
    ObjSet set;
    set.name = "직업";
    for (int cls = 0; cls < 4; ++cls) {
        ObjAnimation a = Anim();
        for (int f = 0; f < 8; ++f) a.Add(ClassFigure(cls, f));
        set.animations.push_back(a);
    }
    return set;
}

}  // namespace
}  // namespace datakit

// Group 9 numbers 6 and 7 are the sets 2310 and 2311.
DATAKIT_OBJECT_FILE(9, 6, "scr_classes.obj", datakit::ClassFigureSet);
DATAKIT_OBJECT_FILE(9, 7, "scr_sheet.obj", datakit::ScreenSheet);
