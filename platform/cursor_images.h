// The program's four cursor pictures, drawn in code.
#pragma once
#include <vector>

#include "platform/types.h"
#include "platform/window.h"

namespace plat {

struct CursorImage {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<u32> argb;  // width * height, 0xAARRGGBB, 0 transparent
};

CursorImage MakeCursorImage(CursorKind kind);

}  // namespace plat
