// The character states: one function per action state.
#include "core/player.h"
#include "core/tables.h"
#include "display/fade.h"
#include "sound/sound_table.h"
#include "world/actor_common.h"
#include "world/actors.h"
#include "world/effects.h"

namespace actors {
namespace {

constexpr u8 Cmd(CharCommand k) {
    return static_cast<u8>(k);
}
// Changes the state only. Callers set the animation, frame and stamps that the new state's
// function will read.
void Enter(CharInfo& c, CharState s) {
    c.state = static_cast<u8>(s);
}

// Animation indexes within a character's sprite set (w = weapon type).
i32 IdleAnim(const CharInfo& c) {
    return c.weaponType;
}
// Idle, walk and run animations lie in blocks of seven: weapon type 2 stands with 2, walks with 9
// and runs with 16.
i32 WalkAnim(const CharInfo& c) {
    return c.weaponType + 7;
}
i32 RunAnim(const CharInfo& c) {
    return c.weaponType + 14;
}
// Attack animations are two apart per weapon type: type 2 uses 25, type 3 uses 27.
i32 AttackAnim(const CharInfo& c) {
    return 2 * c.weaponType + 21;
}
constexpr i32 kCastAnim = 33;
i32 HitAnim(const CharInfo& c) {
    return c.weaponType + 35;
}
i32 PickUpAnim(const CharInfo& c) {
    return c.weaponType + 44;
}
constexpr i32 kDyingAnim = 42;

// Reads the current animation, so a caller that wants the count for a new animation must assign it
// first.
i32 Frames(const CharInfo& c) {
    return FramesPerDirection(c.spriteSet, c.animation);
}
Hearing Ears(const CharInfo& c) {
    return HearingAt(c.tileX, c.tileY);
}
// The destination is (0, 0) while a move has further steps, so this is false until the last step's
// cell is known.
bool AtDestination(const CharInfo& c) {
    return c.nextX == c.destX && c.nextY == c.destY;
}
void TakeCommandCell(CharInfo& c) {
    c.tileX = static_cast<u16>(c.cmdX);
    c.tileY = static_cast<u16>(c.cmdY);
}
void TakeCommandTarget(CharInfo& c) {
    c.nextX = c.cmdTargetX;
    c.nextY = c.cmdTargetY;
}
// The offsets are relative to the tile, so moving the tile and zeroing the offsets must happen
// together, or the character would be drawn a step off.
void Arrive(CharInfo& c) {
    c.tileX = static_cast<u16>(c.nextX);
    c.tileY = static_cast<u16>(c.nextY);
    c.offX = c.offY = 0;
}
void GrowOffsets(CharInfo& c) {
    c.offX = static_cast<i8>(c.offX + c.stepX);
    c.offY = static_cast<i8>(c.offY + c.stepY);
}
// The aim of a spell; ids of 200 and more are no spell and aim at nothing.
u8 TargetPattern(u32 spell) {
    return SpellDefFor(spell).targetPattern;
}
void SpellSound(const CharInfo& c) {
    if (SpellIdValid(c.spell)) Ears(c).Loud(SpellSoundId(c.spell));
}
// The splash of the character's class and its damage number.
void HitEffects(const CharInfo& c) {
    // The class goes into the upper 16 bits of the effect's value: class 2 is passed as 0x20000.
    SpawnEffect(EffectKind::kHitSplash, c.tileX, c.tileY, 0, 0, c.classId * 65536);
    SpawnEffect(EffectKind::kDamageNumber, c.tileX, c.tileY, 0, 0, c.damage);
}
// A half step is due when the 50-ms stamp has moved past the last one.
bool HalfStepDue(const CharInfo& c, const Now& t) {
    return ClockDiff(t.stamp50, c.motionStamp) > 0;
}

// Plays the standing animation one frame per 200-ms stamp and hands over to the take step, which
// comes straight back here when no command waits. Any command other than a stand skips the wait.
void Idle(CharInfo& c, const Now& t) {
    if (c.pending == Cmd(CharCommand::kNone) || c.pending == Cmd(CharCommand::kStand)) {
        // In this branch the stamp holds a 200-ms stamp rather than the plain clock, so equality
        // means the current frame's time is not over.
        if (c.stamp == t.stamp200) return;
        if (c.frame < LastFrame(c.idleFrames - 1, Frames(c))) {
            c.frame += 1;
        } else {
            c.frame = 0;
            c.idleFrames = 4;
        }
        c.stamp = t.stamp200;
        Enter(c, CharState::kTake);
    } else {
        c.frame = 0;
        Enter(c, CharState::kTake);
        // The stamp returns to the plain clock, which the timed states compare against.
        c.stamp = t.now;
        c.motionStamp = t.stamp100;
    }
}

// Standing on its cell: the idle look, no offsets, no command. The take
// step's stand and a new character's stand end the same way.
void BeginStand(CharInfo& c) {
    Enter(c, CharState::kIdle);
    c.animation = IdleAnim(c);
    c.frame = 0;
    c.offX = c.offY = 0;
    c.pending = Cmd(CharCommand::kNone);
}
// Attacking from its cell toward its next cell, which it faces.
void BeginAttack(i32 index, CharInfo& c) {
    c.frame = 0;
    c.animation = AttackAnim(c);
    Enter(c, CharState::kAttack);
    SetCharacterWalkStep(index);
    c.pending = Cmd(CharCommand::kNone);
}

// Turns the one pending command into a state: copies the command's cells into the character, picks
// the animation and sets what remains pending. With nothing pending it returns to idle, which is
// how finished actions end. An unknown command leaves the state unchanged.
void Take(i32 index, CharInfo& c, const Now& t) {
    if (c.busy) return;
    c.busy = 1;
    switch (static_cast<CharCommand>(c.pending)) {
        case CharCommand::kStand:
            TakeCommandCell(c);
            BeginStand(c);
            break;
        case CharCommand::kWalk:
            TakeCommandCell(c);
            TakeCommandTarget(c);
            c.frame = 0;
            c.animation = WalkAnim(c);
            // Needs the tile and next cell set above, since the step is worked out from them.
            SetCharacterWalkStep(index);
            Enter(c, CharState::kWalk);
            // A move that has further steps queues a wait, so the character pauses in the awaiting
            // state instead of going idle between steps. A command queued during the step
            // overwrites that wait.
            c.pending = Cmd(AtDestination(c) ? CharCommand::kNone : CharCommand::kAwait);
            c.motionStamp = t.stamp50;
            c.stamp = t.now;
            c.halfStep = 0;
            break;
        case CharCommand::kAttack:
            TakeCommandCell(c);
            TakeCommandTarget(c);
            BeginAttack(index, c);
            break;
        case CharCommand::kHit:
            c.frame = 0;
            c.animation = HitAnim(c);
            Enter(c, CharState::kHit);
            TakeCommandCell(c);
            c.pending = Cmd(CharCommand::kNone);
            HitEffects(c);
            // The own character's move sender sends the next move even to
            // the same cell; another character's hit leaves it alone.
            if (IsOwnCharacter(index)) g_lastMoveTarget = MoveTarget{0, 0};
            break;
        case CharCommand::kCast:
            c.frame = 0;
            c.castFrames = 4;
            c.animation = kCastAnim;
            Enter(c, CharState::kCast);
            TakeCommandCell(c);
            TakeCommandTarget(c);
            if (TargetPattern(c.spell) != 0) SetCharacterWalkStep(index);
            c.pending = Cmd(CharCommand::kNone);
            CastGlows(c.tileX, c.tileY, c.nextX, c.nextY, c.spell);
            break;
        case CharCommand::kRun:
            TakeCommandCell(c);
            TakeCommandTarget(c);
            // Must precede the frame choice below, because the frame count is that of the current
            // animation.
            c.animation = RunAnim(c);
            // A run that goes on keeps its second step's frames.
            c.frame = c.frame == 4 ? StartFrame(4, Frames(c)) : 0;
            SetCharacterWalkStep(index);
            // Doubling comes after the step is set, which would otherwise overwrite it.
            c.stepX = static_cast<i8>(c.stepX * 2);
            c.stepY = static_cast<i8>(c.stepY * 2);
            Enter(c, CharState::kRun);
            c.pending = Cmd(AtDestination(c) ? CharCommand::kNone : CharCommand::kAwait);
            c.motionStamp = t.stamp100;
            c.stamp = t.now;
            c.halfStep = 0;
            break;
        case CharCommand::kAreaCast:
            c.frame = 0;
            c.castFrames = 4;
            c.animation = kCastAnim;
            Enter(c, CharState::kAreaCast);
            TakeCommandCell(c);
            // An area cast has no target cell of its own, so the caster's cell serves as the next
            // cell.
            c.nextX = c.cmdX;
            c.nextY = c.cmdY;
            if (TargetPattern(c.spell) != 0) SetCharacterWalkStep(index);
            c.pending = Cmd(CharCommand::kNone);
            CastGlows(c.tileX, c.tileY, c.nextX, c.nextY, c.spell);
            break;
        case CharCommand::kPickUp:
            Enter(c, CharState::kPickUp);
            c.pending = Cmd(CharCommand::kNone);
            c.frame = 0;
            c.animation = PickUpAnim(c);
            TakeCommandCell(c);
            TakeCommandTarget(c);
            c.motionStamp = t.stamp100;
            c.stamp = t.now;
            SetCharacterWalkStep(index);
            break;
        case CharCommand::kAwait:
            // Animation and frame are left alone, so a run can resume at frame 4. The stamp starts
            // the 200-ms wait for a further step.
            Enter(c, CharState::kAwaiting);
            c.pending = Cmd(CharCommand::kNone);
            c.motionStamp = t.stamp100;
            c.stamp = t.now;
            break;
        case CharCommand::kNone:
            Enter(c, CharState::kIdle);
            c.animation = IdleAnim(c);
            break;
        default:
            break;
    }
    c.busy = 0;
}

// Moves one cell in half steps of 50 ms, two per frame. With 8 frames that is 16 half steps: 15
// grow the offsets and the last one lands on the next cell.
void Walk(CharInfo& c, const Now& t) {
    if (!HalfStepDue(c, t)) return;
    if (c.halfStep == 1) {
        if (c.frame < Frames(c) - 1) {
            c.frame += 1;
            GrowOffsets(c);
            if (c.frame == 6) Ears(c).Footstep(g_soundBaseAmbient + 4);
        } else {
            Arrive(c);
            c.frame = 0;
            // At the destination the walk goes straight to idle, and a command queued meanwhile is
            // picked up there. Otherwise the take step runs next, with the next step or the wait
            // pending.
            if (AtDestination(c)) {
                c.animation = IdleAnim(c);
                Enter(c, CharState::kIdle);
            } else {
                Enter(c, CharState::kTake);
            }
        }
        c.motionStamp = t.stamp50;
        c.stamp = t.now;
        c.halfStep = 0;
    } else {
        c.halfStep = 1;
        GrowOffsets(c);
        c.motionStamp = t.stamp50;
    }
}

// Shows one frame per attack interval, so the interval sets the length of the whole attack. The
// sound plays on frame 6, and for weapon type 2 the arrow leaves only when the animation has
// ended.
void Attack(CharInfo& c, const Now& t) {
    if (!t.Passed(c.stamp, c.attackInterval)) return;
    if (c.frame < Frames(c) - 1) {
        c.frame += 1;
        if (c.frame == 6) Ears(c).Loud(c.weaponType);
    } else {
        c.frame = 0;
        c.animation = IdleAnim(c);
        Enter(c, CharState::kTake);
        if (c.weaponType == 2)
            SpawnEffect(EffectKind::kArrow, c.tileX, c.tileY, c.nextX, c.nextY, 0);
    }
    c.stamp = t.now;
}

// Steps every 250 ms with the death sound on frame 1. A four-frame animation plays 0..3, holds 3
// for one more interval and then becomes dead, still on frame 3.
void Dying(CharInfo& c, const Now& t) {
    if (!t.Passed(c.stamp, 250)) return;
    const i32 n = Frames(c);
    if (c.frame < n - 1) {
        c.frame += 1;
        if (c.frame == 1) Ears(c).Loud(g_soundBaseCharDeath + c.classId);
    } else {
        c.frame = RestFrame(3, n);
        Enter(c, CharState::kDead);
    }
    c.stamp = t.now;
}

// One frame on, or, past frame `last` (held within the animation), back to
// idle with the next command to take: true then.
bool AdvanceOrIdle(CharInfo& c, i32 last) {
    // With last 3 and eight frames, a start at 0 shows 1, 2 and 3, and the fourth call ends the
    // state. An animation the set does not hold has 0 frames, which makes the limit -1 and ends it
    // at once.
    if (c.frame < LastFrame(last, Frames(c))) {
        c.frame += 1;
        return false;
    }
    c.frame = 0;
    c.animation = IdleAnim(c);
    Enter(c, CharState::kTake);
    return true;
}

void Hit(CharInfo& c, const Now& t) {
    if (!t.Passed(c.stamp, 150)) return;
    // The frame is tested only when it has just advanced, so the sound plays once, on reaching
    // frame 2.
    if (!AdvanceOrIdle(c, 3) && c.frame == 2) Ears(c).Hit(g_soundBaseCharHit + c.classId);
    c.stamp = t.now;
}

// The spell itself appears when the animation ends, not when the cast begins. castFrames is the
// end frame, not a length: 4 from frame 0 and 8 from frame 4 both take four steps of 200 ms.
void Cast(CharInfo& c, const Now& t) {
    if (!t.Passed(c.stamp, 200)) return;
    if (AdvanceOrIdle(c, c.castFrames - 1)) {
        SpawnEffect(EffectKind::kSpell, c.tileX, c.tileY, c.nextX, c.nextY, c.spell);
        SpellSound(c);
    }
    c.stamp = t.now;
}

// Covers a cell in four frames with a doubled step: 7 of the 8 half steps grow the offsets and the
// last one arrives. The animation's two halves serve alternate cells.
void Run(CharInfo& c, const Now& t) {
    if (!HalfStepDue(c, t)) return;
    if (c.halfStep == 1) {
        const i32 n = Frames(c);
        // k is the place within the current half, so frames 3 and 7 both give 3 and end the cell.
        // The test against n - 1 ends it early for a shorter animation.
        const i32 k = c.frame < 4 ? c.frame : c.frame - 4;
        if (k > 2 || c.frame == 7 || c.frame >= n - 1) {
            Arrive(c);
            // Frames 0..3 cover the first step, 4..7 the second.
            c.frame = c.frame == 3 ? StartFrame(4, n) : 0;
            if (AtDestination(c)) {
                // This value is brief: the take step that follows sets the idle animation for the
                // weapon when nothing is pending.
                c.animation = 0;
                c.frame = 0;
            }
            Enter(c, CharState::kTake);
        } else {
            c.frame += 1;
            GrowOffsets(c);
            if (c.frame == 3 || c.frame == 6) Ears(c).Footstep(g_soundBaseAmbient + 4);
        }
        c.motionStamp = t.stamp50;
        c.halfStep = 0;
    } else {
        c.halfStep = 1;
        GrowOffsets(c);
        c.motionStamp = t.stamp50;
    }
}

void AreaCast(CharInfo& c, const Now& t) {
    if (!t.Passed(c.stamp, 200)) return;
    if (AdvanceOrIdle(c, c.castFrames - 1)) {
        const i32 x = c.tileX, y = c.tileY;
        const u8 pattern = TargetPattern(c.spell);
        // Pattern 0 casts one spell at the next cell, 1 and 2 cast the ring, and higher patterns
        // spawn nothing.
        if (pattern == 0) {
            SpawnEffect(EffectKind::kSpell, x, y, c.nextX, c.nextY, c.spell);
        } else if (pattern <= 2) {
            // Eight spells around the caster. SpawnEffect holds a target
            // beyond the map's edge (x - 3 < 0) at the edge.
            static constexpr i32 kAround[8][2] = {{3, -3}, {3, 0},  {3, 3},   {0, 3},
                                                  {-3, 3}, {-3, 0}, {-3, -3}, {0, -3}};
            for (const auto& o : kAround)
                SpawnEffect(EffectKind::kSpell, x, y, x + o[0], y + o[1], c.spell);
        }
    }
    c.stamp = t.now;
}

// A dead character stays as it is until some command is queued, and that command is then taken in
// the normal way.
void Dead(i32 index, CharInfo& c) {
    if (c.pending == Cmd(CharCommand::kNone)) return;
    if (IsOwnCharacter(index)) StartFadeFromBlack();
    ClearActorGrid();  // the next visible set fills it again
    Enter(c, CharState::kTake);
}

void PickUp(CharInfo& c, const Now& t) {
    if (!t.Passed(c.stamp, 150)) return;
    AdvanceOrIdle(c, 3);
    c.stamp = t.now;
}

// Holds the character between two steps of a move until the next command arrives or the wait runs
// out.
void Awaiting(CharInfo& c, const Now& t) {
    if (c.pending != Cmd(CharCommand::kNone)) {
        c.motionStamp = t.stamp100;
        // Refreshing the stamp keeps the timeout test below from passing in this same call, which
        // would erase the command that just arrived.
        c.stamp = t.now;
        Enter(c, CharState::kTake);
    }
    // No further step within 200 ms: the character goes idle.
    if (t.Passed(c.stamp, 200)) {
        c.pending = Cmd(CharCommand::kNone);
        Enter(c, CharState::kTake);
    }
}

}  // namespace

// Runs at most one state function per call, so a state entered here acts on the next call. An
// inactive character does not step, but its speech bubble still expires.
void StepCharacter(i32 index, CharInfo& c, const Now& t) {
    if (c.active == 1) {
        switch (static_cast<CharState>(c.state)) {
            case CharState::kIdle:
                Idle(c, t);
                break;
            case CharState::kTake:
                Take(index, c, t);
                break;
            case CharState::kWalk:
                Walk(c, t);
                break;
            case CharState::kAttack:
                Attack(c, t);
                break;
            case CharState::kDying:
                Dying(c, t);
                break;
            case CharState::kHit:
                Hit(c, t);
                break;
            case CharState::kCast:
                Cast(c, t);
                break;
            case CharState::kRun:
                Run(c, t);
                break;
            case CharState::kAreaCast:
                AreaCast(c, t);
                break;
            case CharState::kDead:
                Dead(index, c);
                break;
            case CharState::kPickUp:
                PickUp(c, t);
                break;
            case CharState::kAwaiting:
                Awaiting(c, t);
                break;
        }
    }
    // The speech bubble goes 15 seconds after the speech arrived.
    if (t.Passed(c.speechTime, 15000)) c.speechShown = 0;
}

}  // namespace actors

// ---- What the server's records hand over -----------------------------------

using namespace actors;

void SetCommandCells(CharInfo& c, const ActionCells& cells) {
    c.cmdX = static_cast<i16>(cells.x);
    c.cmdY = static_cast<i16>(cells.y);
    c.cmdTargetX = static_cast<i16>(cells.tx);
    c.cmdTargetY = static_cast<i16>(cells.ty);
}

// Stores a command without touching the character's present cell or state; the take step applies
// it later. There is room for one only, so a newer command replaces one not yet taken.
void QueueCharacterCommand(CharInfo& c, CharCommand command, const ActionCells& cells) {
    switch (command) {
        case CharCommand::kStand:
        case CharCommand::kHit:
        case CharCommand::kAreaCast:
            // These commands have no target, so the stored target cells keep their previous
            // values.
            c.cmdX = static_cast<i16>(cells.x);
            c.cmdY = static_cast<i16>(cells.y);
            break;
        case CharCommand::kWalk:
        case CharCommand::kRun:
            SetCommandCells(c, cells);
            // Only the last step names a destination. Earlier steps store (0, 0), which keeps the
            // arrival test false for next cells other than (0, 0).
            c.destX = cells.lastStep ? static_cast<i16>(cells.tx) : i16{0};
            c.destY = cells.lastStep ? static_cast<i16>(cells.ty) : i16{0};
            break;
        default:
            SetCommandCells(c, cells);
            break;
    }
    c.pending = Cmd(command);
}

// Spares an idle character the wait for its idle step. In other states the command stays pending
// until that action finishes.
void TakeCommandWhenIdle(CharInfo& c) {
    if (c.state == static_cast<u8>(CharState::kIdle)) Enter(c, CharState::kTake);
}

// Puts a character into an action at once, bypassing the pending command and the take step. It
// reads the global clock because it has no step clock passed in. An index with no character is
// ignored.
void StartCharacterAction(i32 index, CharCommand command, const ActionCells& cells) {
    CharInfo* found = FindCharacter(index);
    if (!found) return;
    CharInfo& c = *found;
    switch (command) {
        case CharCommand::kStand:
            PlaceOn(c, cells);
            BeginStand(c);
            break;
        case CharCommand::kWalk:
        case CharCommand::kRun: {
            const bool run = command == CharCommand::kRun;
            PlaceFacing(c, cells);
            SetCharacterWalkStep(index);
            if (run) {
                c.stepX = static_cast<i8>(c.stepX * 2);
                c.stepY = static_cast<i8>(c.stepY * 2);
            }
            c.frame = 0;
            c.offX = c.offY = 0;
            c.stamp = g_clock.now;
            // The record's own last-step flag decides here, not a comparison with the destination.
            c.pending = Cmd(cells.lastStep ? CharCommand::kNone : CharCommand::kAwait);
            Enter(c, run ? CharState::kRun : CharState::kWalk);
            c.animation = run ? RunAnim(c) : WalkAnim(c);
            c.motionStamp = run ? g_clock.stamp100 : g_clock.stamp50;
            break;
        }
        case CharCommand::kAttack:
            PlaceFacing(c, cells);
            BeginAttack(index, c);
            break;
        case CharCommand::kHit:
            // The animation and the effects of the hit; the state is left
            // as it is.
            PlaceOn(c, cells);
            c.pending = Cmd(CharCommand::kNone);
            c.frame = 0;
            c.animation = HitAnim(c);
            HitEffects(c);
            break;
        case CharCommand::kCast:
            PlaceFacing(c, cells);
            // A spell of the second cast style shows the second half of the
            // cast animation.
            if (SpellDefFor(c.spell).castStyle == 0) {
                c.frame = 0;
                c.castFrames = 4;
            } else {
                c.frame = 4;
                c.castFrames = 8;
            }
            c.animation = kCastAnim;
            Enter(c, CharState::kCast);
            c.pending = Cmd(CharCommand::kNone);
            break;
        case CharCommand::kAreaCast:
            PlaceOn(c, cells);
            // Starts halfway, at frame 4, and runs to frame 7, unlike the queued area cast, which
            // plays frames 0..3.
            c.frame = 4;
            c.castFrames = 8;
            c.animation = kCastAnim;
            Enter(c, CharState::kAreaCast);
            c.nextX = static_cast<i16>(c.tileX);
            c.nextY = static_cast<i16>(c.tileY);
            if (TargetPattern(c.spell) != 0) SetCharacterWalkStep(index);
            c.pending = Cmd(CharCommand::kNone);
            CastGlows(cells.x, cells.y, cells.x, cells.y, c.spell);
            break;
        default:
            break;
    }
}

// Overrides whatever the character was doing. Clearing the pending command matters because the
// dead state ends as soon as one is present.
void StartCharacterDying(CharInfo& c, u16 x, u16 y) {
    c.tileX = x;
    c.tileY = y;
    c.pending = Cmd(CharCommand::kNone);
    Enter(c, CharState::kDying);
    c.animation = kDyingAnim;
    c.frame = 0;
}

void WarpCharacter(CharInfo& c, u16 x, u16 y) {
    // The glows of the warp spell at the place the character leaves.
    constexpr int kWarpSpell = 150;
    // Must run before the tile changes, or the glows would appear at the arrival cell.
    CastGlows(c.tileX, c.tileY, c.nextX, c.nextY, kWarpSpell);
    c.tileX = x;
    c.tileY = y;
    // The queued stand repeats the new cell because the take step copies the command's cell onto
    // the tile. It also resets the animation and offsets once the current action lets it be taken.
    QueueCharacterCommand(c, CharCommand::kStand, ActionCells{x, y});
}

// Turns the character to direction 0 as well, but unlike BeginStand it leaves the pending command
// and the offsets alone.
void StandIdle(CharInfo& c) {
    c.animation = IdleAnim(c);
    c.direction = 0;
    c.frame = 0;
    Enter(c, CharState::kIdle);
}

// Clears the pending mark, the offsets and the step. The stored command cells stay, but nothing is
// pending that would use them.
void ForgetCommand(CharInfo& c) {
    c.pending = Cmd(CharCommand::kNone);
    c.offX = c.offY = 0;
    c.stepX = c.stepY = 0;
}

// Clearing the active flag stops the state functions. The rest is reset so that no old motion or
// command carries over if the entry becomes active again.
void CharacterLeaves(CharInfo& c) {
    c.active = 0;
    c.animation = c.direction = c.frame = 0;
    Enter(c, CharState::kIdle);
    ForgetCommand(c);
}
