// What the character, monster and NPC steps of the state machine share.
#pragma once
#include "core/game_clock.h"
#include "platform/types.h"
#include "world/actors.h"

class CharInfo;
class MonsterInfo;
class NpcInfo;

namespace actors {

// A record's action places the actor on its cell (x, y) and, where the
// action has one, its next cell on the other cell (tx, ty).
template <class Actor>
void PlaceOn(Actor& a, const ActionCells& cells) {
    a.tileX = cells.x;
    a.tileY = cells.y;
}
template <class Actor>
void PlaceFacing(Actor& a, const ActionCells& cells) {
    PlaceOn(a, cells);
    a.nextX = static_cast<i16>(cells.tx);
    a.nextY = static_cast<i16>(cells.ty);
}

// Frames per direction of animation `animation` of sprite set `spriteSet`;
// 0 when the set does not hold it.
i32 FramesPerDirection(i64 spriteSet, i64 animation);

// The frame a state steps to: frames run from the current one up to `last`
// (the state's own last frame), but never past the animation's last frame
// (n - 1), so an animation shorter than the state expects ends its state
// early instead of showing the next direction's frames.
inline i32 LastFrame(i32 last, i32 n) {
    return last < n - 1 ? last : n - 1;
}
// A frame a state starts from (the second half of an animation): 0 when the
// animation does not reach it.
inline i32 StartFrame(i32 frame, i32 n) {
    return frame < n ? frame : 0;
}
// A frame a state rests on (the dead pose): the animation's last frame when
// it is shorter.
inline i32 RestFrame(i32 frame, i32 n) {
    return frame < n ? frame : (n > 0 ? n - 1 : 0);
}

// Who hears an actor: the distance d in whole cells to the own character,
// and whether it is close enough (d < 10) for its sounds to play.
struct Hearing {
    bool audible = false;
    i32 d = 0;
    // Footsteps 80 - d; hits 90 - 2d; attacks, casts, spells and deaths 100 - 3d.
    void Footstep(i32 id) const { Play(id, 80 - d); }
    void Hit(i32 id) const { Play(id, 90 - 2 * d); }
    void Loud(i32 id) const { Play(id, 100 - 3 * d); }
    void Play(i32 id, i32 volume) const;
};
Hearing HearingAt(i32 x, i32 y);

// The two glows of a cast of `spell`: at the caster's cell (x, y), and the
// one that flies toward (tx, ty).
void CastGlows(int x, int y, int tx, int ty, int spell);

// The clock of this call, and when the first interval that a step tested and
// found still running ends (so the caller knows when the next call is due).
struct Now {
    i32 now, stamp50, stamp100, stamp200;
    // Milliseconds from `now` to the end of the first running interval
    // tested so far; kNoneRunning when none.
    static constexpr i32 kNoneRunning = 0x7FFFFFFF;
    mutable i32 untilDue = kNoneRunning;
    // "stamp + period < now" on the wrapping clock.
    bool Passed(i32 stamp, i32 period) const {
        if (ClockPassed(now, stamp, period)) return true;
        // It passes once the clock reaches stamp + period + 1.
        const i64 left = static_cast<i64>(period) + 1 - ClockDiff(now, stamp);
        if (left < untilDue) untilDue = static_cast<i32>(left);
        return false;
    }
};

void StepCharacter(i32 index, CharInfo& c, const Now& t);
void StepMonster(i32 index, MonsterInfo& m, const Now& t);
void StepNpc(NpcInfo& n, const Now& t);

// Clears the whole actor grid (a dead character coming back) or one cell.
void ClearActorGrid();
void ClearActorCell(i32 x, i32 y);

}  // namespace actors
