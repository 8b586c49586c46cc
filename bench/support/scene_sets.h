// The sprite sets the busy-scene benchmarks draw (map and whole frame),
// built with the data kit's canvas: trees, walking figures with shadows and
// a burning brazier.
#pragma once
#include <vector>

#include "display/sprite.h"
#include "platform/types.h"
#include "tools/datakit/obj_canvas.h"
#include "world/map_files.h"

namespace benchscene {

using datakit::ObjAnimation;
using datakit::ObjSet;
using datakit::Picture;

constexpr u32 kTreeSet = 3073, kFireSet = 3075, kFigureSet = 1;

inline Picture Tree() {
    Picture p(64, 104);
    p.Rect(29, 80, 35, 100, {0.4, 0.26, 0.13});
    for (int i = 0; i < 4; ++i)
        p.Triangle(32 - 28 + i * 6, 86 - i * 20, 32 + 28 - i * 6, 86 - i * 20, 32, 52 - i * 20,
                   {0.1, 0.4 + i * 0.05, 0.15});
    return p;
}

inline Picture Figure(int dir, int frame) {
    Picture p(40, 64);
    p.Ellipse(20 + dir - 4, 20, 7, 7, {0.95, 0.8, 0.6});
    p.Ellipse(20, 36, 8, 11, {0.2, 0.3, 0.8});
    p.Line(16, 44, 14 + frame % 3, 60, 2, {0.2, 0.2, 0.3});
    p.Line(24, 44, 26 - frame % 3, 60, 2, {0.2, 0.2, 0.3});
    return p;
}

inline ObjAnimation Shadow(int frames) {
    ObjAnimation a;
    a.directions = 8;
    a.drawMode = 0;
    a.offsetX = 18;
    a.offsetY = -6;
    Picture s(28, 12);
    s.Ellipse(14, 6, 13, 5, {0.05, 0.05, 0.08}, false);
    for (int i = 0; i < frames; ++i) a.Add(s);
    return a;
}

inline void Load(u32 index, const ObjSet& set) {
    const std::vector<u8> b = datakit::ObjectFileBytes(set);
    LoadSpriteSetBytes(g_spriteSets[index], b.data(), b.size(), false);
}

// Trees, walking figures with shadows and a burning brazier for the busy
// scenes; the figures also stand for monsters when monsterSet is not 0.
inline void BuildSceneSets(u32 monsterSet = 0) {
    ObjSet trees;
    ObjAnimation tree;
    tree.offsetY = -100;
    tree.Add(Tree());
    tree.partLinks[0] = 1;
    tree.partLinks[1] = 0;
    trees.animations.push_back(tree);
    trees.animations.push_back(Shadow(1));
    Load(kTreeSet, trees);

    ObjSet figures;
    ObjAnimation walk;
    walk.directions = 8;
    walk.offsetX = 12;
    walk.offsetY = -60;
    for (int d = 0; d < 8; ++d)
        for (int f = 0; f < 8; ++f) walk.Add(Figure(d, f));
    walk.partLinks[0] = 1;
    walk.partLinks[1] = 0;
    figures.animations.push_back(walk);
    figures.animations.push_back(Shadow(64));
    Load(kFigureSet, figures);
    if (monsterSet) Load(monsterSet, figures);

    ObjSet fire;
    fire.lightSize = 40;
    ObjAnimation flame;
    flame.offsetX = 16;
    flame.offsetY = -44;
    for (int f = 0; f < 6; ++f) {
        Picture p(32, 48);
        p.Rect(13, 30, 19, 46, {0.3, 0.3, 0.32});
        p.Ellipse(16, 20, 7 + f % 2, 11, {1, 0.45, 0.05}, false);
        flame.Add(p);
    }
    fire.animations.push_back(flame);
    Load(kFireSet, fire);
}

}  // namespace benchscene
