// The rectangle of the interface's hit tests, with its edge rule, and the
// screen point at which a drawer places an image or a text. The in-world
// regions (ui/regions.h) and the screens before the world use them.
//
// Inclusive: x0 <= x <= x1 and y0 <= y <= y1. Strict: x0 < x < x1 and
// y0 < y < y1. The two rules are never mixed within a rectangle.
#pragma once
#include "platform/types.h"

namespace ui {

enum class Edge : u8 { Inclusive, Strict };

struct Point {
    i32 x, y;
};

struct Rect {
    i32 x0, y0, x1, y1;
    Edge edge;

    constexpr bool Contains(i32 x, i32 y) const {
        return edge == Edge::Inclusive ? x0 <= x && x <= x1 && y0 <= y && y <= y1
                                       : x0 < x && x < x1 && y0 < y && y < y1;
    }
    // The first column and row outside the box at its top-left: where the
    // image of a button stands whose inside is the box.
    constexpr Point Corner() const {
        return edge == Edge::Inclusive ? Point{x0 - 1, y0 - 1} : Point{x0, y0};
    }
};

constexpr Rect Incl(i32 x0, i32 y0, i32 x1, i32 y1) {
    return {x0, y0, x1, y1, Edge::Inclusive};
}
constexpr Rect Strict(i32 x0, i32 y0, i32 x1, i32 y1) {
    return {x0, y0, x1, y1, Edge::Strict};
}

}  // namespace ui
