// What creating, advancing and drawing effects share.
#pragma once
#include "platform/types.h"

class EffectInfo;

namespace effects {

// A ground mark lives 40 seconds from when it was first made.
constexpr i32 kGroundMarkLife = 40000;

// Frames per direction of the effect's main animation; 0 when its sprite
// set does not hold it.
i32 FrameCount(const EffectInfo& e);
// The falling ground item `index` comes to lie on cell (x, y): entered into
// the ground-item grid and marked in use, but only while it is still the
// item falling there.
void LayItem(i32 index, i32 x, i32 y);

}  // namespace effects
