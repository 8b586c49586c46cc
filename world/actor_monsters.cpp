// The monster states (one function per action state) and the NPCs' idling.
#include <cstdlib>

#include "core/defs.h"
#include "core/random.h"
#include "core/tables.h"
#include "sound/sound_table.h"
#include "world/actor_common.h"
#include "world/actors.h"
#include "world/effects.h"

namespace actors {
namespace {

constexpr u8 Cmd(MonsterCommand k) {
    return static_cast<u8>(k);
}
// Changes the state byte alone. Animation, frame, offsets, pending command and stamp stay as they
// were, so the caller sets whatever the new state starts from. The new state's own function first
// runs at a later StepMonster call.
void Enter(MonsterInfo& m, MonsterState s) {
    m.state = static_cast<u8>(s);
}

// Animation indexes within a monster's sprite set.
constexpr i32 kIdleAnim = 0, kWalkAnim = 2, kAttackAnim = 4, kHitAnim = 6, kDeathAnim = 8;
// The monster type of the archers, whose attacks from afar are shots.
constexpr i32 kArcherType = 5;
// Frame intervals of a monster whose type has no record.
constexpr i32 kUnknownTypeInterval = 100;

// The count belongs to the current animation, so code that switches the animation has to do that
// before asking.
i32 Frames(const MonsterInfo& m) {
    return FramesPerDirection(m.spriteSet, m.animation);
}
Hearing Ears(const MonsterInfo& m) {
    return HearingAt(m.tileX, m.tileY);
}
// A sound of the monster's type: base + type - 1; none without a type.
void TypeSound(const MonsterInfo& m, i32 base, bool hit) {
    // The type serves as an offset into a run of sounds, so one without a record is turned away
    // before the sum: a base of 40 and type 5 would play sound 44.
    if (!FindMonsterType(m.type)) return;
    const Hearing h = Ears(m);
    if (hit)
        h.Hit(base + m.type - 1);
    else
        h.Loud(base + m.type - 1);
}
i32 WalkInterval(const MonsterInfo& m) {
    const MonsterType* t = FindMonsterType(m.type);
    return t ? t->walkInterval : kUnknownTypeInterval;
}
i32 AttackInterval(const MonsterInfo& m) {
    const MonsterType* t = FindMonsterType(m.type);
    return t ? t->attackInterval : kUnknownTypeInterval;
}
// Makes the queued cells current. It has to run before SetMonsterStep, which turns the monster
// from its tile toward its next cell. For an attack or a cast the "next" cell is the target, not a
// place to walk to.
void TakeCommandCells(MonsterInfo& m) {
    m.tileX = static_cast<u16>(m.cmdX);
    m.tileY = static_cast<u16>(m.cmdY);
    m.nextX = m.cmdTargetX;
    m.nextY = m.cmdTargetY;
}
// The hit splash of the monster's type.
int SplashValue(const MonsterInfo& m) {
    // The type sits above the low 16 bits: type 5 gives 5 * 65536 + 2 = 327682.
    return m.type * 65536 + 2;
}
// The first half of the 8-frame attack (frames 0..3, a shot for an archer)
// or the second (4..7): an archer shoots at a target more than one cell
// away, the others choose at random.
bool AttackFirstHalf(i8 type, i32 dx, i32 dy) {
    // Touching at a corner counts as near: a distance of (1, 1) gives the second half, (2, 0) a
    // shot.
    if (type == kArcherType) return std::abs(dx) > 1 || std::abs(dy) > 1;
    return RandomBelow(4) > 1;
}
// For the commands that concern the monster's own cell, hit and die. The next cell keeps its old
// value, and the offsets are cleared so that no part of a step remains.
void TakeCommandCell(MonsterInfo& m) {
    m.tileX = static_cast<u16>(m.cmdX);
    m.tileY = static_cast<u16>(m.cmdY);
    m.offX = m.offY = 0;
}

// Loops the idle animation until a command other than kNone or kStand is pending, then leaves it
// to Take at the next call. That check does not wait for the 200 ms frame interval, so a new
// command is not held up by it.
void Idle(MonsterInfo& m, const Now& t) {
    if (m.pending == Cmd(MonsterCommand::kNone) || m.pending == Cmd(MonsterCommand::kStand)) {
        if (!t.Passed(m.stamp, 200)) return;
        // When the animation is not found the count is 0, the limit becomes -1 and the frame stays
        // at 0.
        m.frame = m.frame < Frames(m) - 1 ? m.frame + 1 : 0;
        m.stamp = t.now;
    } else {
        m.frame = 0;
        Enter(m, MonsterState::kTake);
        m.stamp = t.now;
    }
}

void Walk(MonsterInfo& m, const Now& t) {
    if (!t.Passed(m.stamp, WalkInterval(m))) return;
    if (m.frame >= LastFrame(3, Frames(m))) {
        // Going on to Take lets a walk of several cells continue with the next queued step.
        // Reaching the destination, tested below, replaces this with idle.
        Enter(m, MonsterState::kTake);
        // The cell and the offsets change together, because the offsets are measured from the old
        // cell.
        m.tileX = static_cast<u16>(m.nextX);
        m.tileY = static_cast<u16>(m.nextY);
        m.offX = m.offY = 0;
        m.frame = 0;
        if (m.nextX == m.destX && m.nextY == m.destY) {
            m.animation = kIdleAnim;
            Enter(m, MonsterState::kIdle);
        }
    } else {
        m.frame += 1;
        // In direction 2 stepX is 8, so a frame adds 16 pixels: frames 1, 2 and 3 stand at 16, 32
        // and 48. The interval after the last frame moves the record to the next cell with offset
        // 0.
        m.offX = static_cast<i8>(m.offX + 2 * m.stepX);
        m.offY = static_cast<i8>(m.offY + 2 * m.stepY);
    }
    // Set to the current time rather than advanced by the interval, so a late call delays the walk
    // instead of being followed by a burst of catch-up frames.
    m.stamp = t.now;
}

// Plays one half of the attack animation; attackFrames holds the last frame of that half, 3 or 7.
// The sound falls on frame 2 or 6, the third frame of either half, so it is heard once per attack.
void Attack(MonsterInfo& m, const Now& t) {
    if (!t.Passed(m.stamp, AttackInterval(m))) return;
    if (m.frame < LastFrame(m.attackFrames, Frames(m))) {
        m.frame += 1;
        if (m.frame == 2 || m.frame == 6) TypeSound(m, g_soundBaseMonsterAttack, false);
    } else {
        m.frame = 0;
        Enter(m, MonsterState::kIdle);
        m.animation = kIdleAnim;
        // An attackFrames of 3 marks an archer's attack as a shot. The arrow leaves when the
        // animation is over, and flies from the monster's cell to the target held in nextX and
        // nextY.
        if (m.type == kArcherType && m.attackFrames == 3)
            SpawnEffect(EffectKind::kArrow, m.tileX, m.tileY, m.nextX, m.nextY, 0);
    }
    m.stamp = t.now;
}

void Dying(MonsterInfo& m, const Now& t) {
    if (!t.Passed(m.stamp, 250)) return;
    const i32 n = Frames(m);
    // An animation of one frame, or one not found, goes straight to kDead without the death sound,
    // which belongs to frame 1.
    if (m.frame < n - 1) {
        m.frame += 1;
        if (m.frame == 1) TypeSound(m, g_soundBaseMonsterDeath, false);
    } else {
        Enter(m, MonsterState::kDead);
        m.frame = RestFrame(3, n);
    }
    // On the call that enters kDead, this stamp starts the wait in Dead.
    m.stamp = t.now;
}

// Ends in Take rather than in idle, so a command queued during the hit follows directly. With
// nothing pending, Take puts the monster back to idle.
void Hit(MonsterInfo& m, const Now& t) {
    if (!t.Passed(m.stamp, 150)) return;
    if (m.frame >= LastFrame(3, Frames(m))) {
        Enter(m, MonsterState::kTake);  // frame and animation stay
    } else {
        m.frame += 1;
        if (m.frame == 2) TypeSound(m, g_soundBaseMonsterHit, true);
    }
    m.stamp = t.now;
}

// A cast starts at frame 4 with attackFrames 7, so the spell effect appears on reaching frame 6,
// two intervals in. Frame 7 follows, then idle.
void Cast(MonsterInfo& m, const Now& t) {
    if (!t.Passed(m.stamp, 200)) return;
    if (m.frame < LastFrame(m.attackFrames, Frames(m))) {
        m.frame += 1;
        if (m.frame == 2 || m.frame == 6) {
            SpawnEffect(EffectKind::kSpell, m.tileX, m.tileY, m.nextX, m.nextY, m.spell);
            // A spell number that is not valid still gets its effect above, but no sound.
            if (SpellIdValid(m.spell)) Ears(m).Loud(SpellSoundId(m.spell));
        }
    } else {
        m.frame = 0;
        Enter(m, MonsterState::kIdle);
        m.animation = kIdleAnim;
    }
    m.stamp = t.now;
}

void Dead(i32 index, MonsterInfo& m, const Now& t) {
    // Removed 15 seconds after its death animation ended.
    if (!t.Passed(m.stamp, 15000)) return;
    // Needs the cell stored in the record, so it comes before Reset.
    ClearActorCell(m.tileX, m.tileY);
    m.Reset();
    // The mark is one past the highest index, so it drops when the monster removed was the last
    // one: index 9 with a mark of 10 leaves 9. Removing a lower index does not move it.
    if (static_cast<u32>(index) + 1 == g_monsterHighWater) g_monsterHighWater -= 1;
}

// Waits for the next step of a walk. Commands numbered below kAwait (254) are taken at the next
// call. With kAwait or kNone (255) the wait runs out after 200 ms, and the kNone set then makes
// Take return the monster to idle.
void Awaiting(MonsterInfo& m, const Now& t) {
    if (m.pending < Cmd(MonsterCommand::kAwait)) {
        // The fresh stamp also keeps the timeout below from firing in the same call, which would
        // overwrite the command with kNone.
        m.stamp = t.now;
        Enter(m, MonsterState::kTake);
    }
    if (t.Passed(m.stamp, 200)) {
        m.pending = Cmd(MonsterCommand::kNone);
        Enter(m, MonsterState::kTake);
    }
}

// Turns the pending command into an action state: copies its cells, chooses animation and first
// frame, and sets pending to kNone so that the command does not run twice.
void Take(i32 index, MonsterInfo& m, const Now& t) {
    if (m.busy) return;
    m.busy = 1;
    switch (static_cast<MonsterCommand>(m.pending)) {
        case MonsterCommand::kStand:
        case MonsterCommand::kNone:
            Enter(m, MonsterState::kIdle);
            m.animation = kIdleAnim;
            m.frame = 0;
            m.offX = m.offY = 0;
            m.pending = Cmd(MonsterCommand::kNone);
            break;
        case MonsterCommand::kWalk:
            TakeCommandCells(m);
            m.frame = 0;
            m.animation = kWalkAnim;
            SetMonsterStep(index);
            // The stamp is not renewed here. The interval runs on from the one Walk or Idle left,
            // which keeps consecutive steps at an even pace.
            Enter(m, MonsterState::kWalk);
            m.pending = Cmd(MonsterCommand::kNone);
            break;
        case MonsterCommand::kAttack: {
            // Set before Frames is called below, since the start frame depends on the length of
            // the attack animation.
            m.animation = kAttackAnim;
            Enter(m, MonsterState::kAttack);
            TakeCommandCells(m);
            SetMonsterStep(index);
            if (AttackFirstHalf(m.type, m.cmdX - m.cmdTargetX, m.cmdY - m.cmdTargetY)) {
                m.frame = 0;
                m.attackFrames = 3;
            } else {
                m.frame = StartFrame(4, Frames(m));
                m.attackFrames = 7;
            }
            m.stamp = t.now;
            m.pending = Cmd(MonsterCommand::kNone);
            break;
        }
        case MonsterCommand::kDie:
            m.frame = 0;
            m.animation = kDeathAnim;
            TakeCommandCell(m);
            Enter(m, MonsterState::kDying);
            m.pending = Cmd(MonsterCommand::kNone);
            m.stamp = t.now;
            break;
        case MonsterCommand::kHit:
            m.frame = 0;
            m.animation = kHitAnim;
            TakeCommandCell(m);
            Enter(m, MonsterState::kHit);
            m.pending = Cmd(MonsterCommand::kNone);
            m.stamp = t.now;
            // Both effects use the tile, so they follow TakeCommandCell and appear on the cell the
            // hit named.
            SpawnEffect(EffectKind::kHitSplash, m.tileX, m.tileY, 0, 0, SplashValue(m));
            SpawnEffect(EffectKind::kDamageNumber, m.tileX, m.tileY, 0, 0, m.damage);
            break;
        case MonsterCommand::kCast:
            m.animation = kAttackAnim;
            m.frame = StartFrame(4, Frames(m));
            m.attackFrames = 7;
            Enter(m, MonsterState::kCast);
            TakeCommandCells(m);
            // A spell with target pattern 0 leaves the monster facing as it was.
            if (SpellDefFor(m.spell).targetPattern != 0) SetMonsterStep(index);
            m.pending = Cmd(MonsterCommand::kNone);
            CastGlows(m.tileX, m.tileY, m.nextX, m.nextY, m.spell);
            break;
        case MonsterCommand::kAwait:
            // Pending stays at kAwait, which lets Awaiting recognise a later command by its lower
            // number.
            Enter(m, MonsterState::kAwaiting);
            m.stamp = t.now;
            break;
        default:
            break;
    }
    m.busy = 0;
}

}  // namespace

// Runs one state function per call; a state entered there acts at the next call. Monsters whose
// active is not 1 stand still in time: neither their animation nor a queued command advances.
void StepMonster(i32 index, MonsterInfo& m, const Now& t) {
    if (m.active != 1) return;
    switch (static_cast<MonsterState>(m.state)) {
        case MonsterState::kIdle:
            Idle(m, t);
            break;
        case MonsterState::kWalk:
            Walk(m, t);
            break;
        case MonsterState::kAttack:
            Attack(m, t);
            break;
        case MonsterState::kDying:
            Dying(m, t);
            break;
        case MonsterState::kHit:
            Hit(m, t);
            break;
        case MonsterState::kCast:
            Cast(m, t);
            break;
        case MonsterState::kDead:
            Dead(index, m, t);
            break;
        case MonsterState::kAwaiting:
            Awaiting(m, t);
            break;
        case MonsterState::kTake:
            Take(index, m, t);
            break;
    }
}

// The variant selects a block of four frames, 0 for frames 0..3 and 1 for 4..7. Variant and facing
// are drawn again when a block has played out, not in the middle of it.
void StepNpc(NpcInfo& p, const Now& t) {
    if (p.active == 1 && t.Passed(p.stamp, 300)) {
        const i32 n = FramesPerDirection(p.spriteSet, p.animation);
        if (p.frame < LastFrame(p.variant * 4 + 3, n)) {
            p.frame += 1;
        } else {
            // Now and then the second idle variant, now and then another facing.
            p.variant = RandomBelow(15) == 1 ? RandomBelow(2) : 0;
            if (RandomBelow(10) == 1) p.direction = RandomBelow(7);
            // With n = 4, variant 1 would start at frame 4, one past the end.
            if (p.variant * 4 >= n) p.variant = 0;  // the animation has no second variant
            p.frame = p.variant * 4;
        }
        p.stamp = t.now;
    }
    if (t.Passed(p.speechTime, 30000)) p.speechShown = 0;
}

}  // namespace actors

// ---- What the server's records hand over -----------------------------------

using namespace actors;

void QueueMonsterCommand(MonsterInfo& m, MonsterCommand command, const ActionCells& cells) {
    // Cells above 32767 turn negative in these fields, but the casts back to u16 in
    // TakeCommandCells restore them: 40000 is held as -25536 and read as 40000.
    m.cmdX = static_cast<i16>(cells.x);
    m.cmdY = static_cast<i16>(cells.y);
    if (command != MonsterCommand::kHit) {
        m.cmdTargetX = static_cast<i16>(cells.tx);
        m.cmdTargetY = static_cast<i16>(cells.ty);
    }
    // There is a single pending slot, so a command that arrives before the last one was taken
    // replaces it.
    m.pending = Cmd(command);
    // A walk ends on the monster's next cell when this step is its last.
    if (command == MonsterCommand::kWalk) {
        m.destX = cells.lastStep ? m.nextX : i16{0};
        m.destY = cells.lastStep ? m.nextY : i16{0};
    }
}

// Idle passes over a pending kStand, so this is what makes an idle monster take one.
void TakeCommandWhenIdle(MonsterInfo& m) {
    if (m.state == static_cast<u8>(MonsterState::kIdle)) Enter(m, MonsterState::kTake);
}

// Monsters in kTake or kAwaiting do not count as idle here.
bool StartsAtOnce(const MonsterInfo& m) {
    return m.state == static_cast<u8>(MonsterState::kIdle) || m.active == 0;
}

// Bypasses the queue by writing state, animation and first frame directly. An index outside the
// table does nothing.
void StartMonsterAction(i32 index, MonsterCommand command, const ActionCells& cells) {
    MonsterInfo* found = FindMonster(index);
    if (!found) return;
    MonsterInfo& m = *found;
    switch (command) {
        case MonsterCommand::kStand:
            PlaceOn(m, cells);
            Enter(m, MonsterState::kTake);
            m.pending = Cmd(MonsterCommand::kStand);
            break;
        case MonsterCommand::kWalk:
            PlaceFacing(m, cells);
            Enter(m, MonsterState::kWalk);
            m.offX = m.offY = 0;
            m.frame = 0;
            m.animation = kWalkAnim;
            // Drops a command queued earlier, which would otherwise follow this action.
            m.pending = Cmd(MonsterCommand::kNone);
            SetMonsterStep(index);
            m.stamp = g_clock.now;
            m.destX = cells.lastStep ? m.nextX : i16{0};
            m.destY = cells.lastStep ? m.nextY : i16{0};
            break;
        case MonsterCommand::kAttack: {
            Enter(m, MonsterState::kAttack);
            // Measured from the cells passed in, because the record's command cells are not
            // written on this path.
            const bool first = AttackFirstHalf(m.type, cells.x - cells.tx, cells.y - cells.ty);
            m.frame = first ? 0 : 4;
            m.attackFrames = first ? 3 : 7;
            m.animation = kAttackAnim;
            PlaceFacing(m, cells);
            SetMonsterStep(index);
            m.pending = Cmd(MonsterCommand::kNone);
            m.active = 1;
            m.stamp = g_clock.now;
            break;
        }
        case MonsterCommand::kHit:
            Enter(m, MonsterState::kHit);
            m.frame = 0;
            m.animation = kHitAnim;
            PlaceOn(m, cells);
            SpawnEffect(EffectKind::kDamageNumber, cells.x, cells.y, 0, 0, m.damage);
            m.pending = Cmd(MonsterCommand::kNone);
            m.active = 1;
            break;
        case MonsterCommand::kCast:
            Enter(m, MonsterState::kCast);
            m.frame = 4;
            m.attackFrames = 7;
            m.animation = kAttackAnim;
            PlaceFacing(m, cells);
            SetMonsterStep(index);
            m.pending = Cmd(MonsterCommand::kNone);
            m.active = 1;
            // The glows show at once; the spell effect itself follows from Cast when it reaches
            // frame 6.
            CastGlows(cells.x, cells.y, cells.tx, cells.ty, m.spell);
            break;
        case MonsterCommand::kDie:
            PlaceOn(m, cells);
            Enter(m, MonsterState::kDying);
            m.animation = kDeathAnim;
            m.frame = 0;
            SpawnEffect(EffectKind::kDamageNumber, cells.x, cells.y, 0, 0, m.damage);
            for (int i = 0; i < 4; ++i)
                SpawnEffect(EffectKind::kHitSplash, cells.x, cells.y, 0, 0, SplashValue(m));
            break;
        default:
            break;
    }
}
