/*
 * Steps the characters and monsters in the visible lists and the NPCs once per UpdateActors call,
 * and tells the caller through ActorsNextDue when another call has work to do. A single Now serves
 * the whole pass, and a snapshot taken before a step shows whether the step changed the actor. The
 * outcome is kept in three variables, so ActorsNextDue speaks for the latest pass alone. Around
 * this stand the lookups that turn an index or actor code into a record or nullptr, the facing
 * calculation that selects entries of the step tables, and small helpers for sounds, glows and the
 * actor grid.
 */
#include "world/actors.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "core/player.h"
#include "core/tables.h"
#include "display/sprite.h"
#include "sound/sound_table.h"
#include "world/actor_common.h"
#include "world/effects.h"
#include "world/map.h"
#include "world/visible.h"

namespace {

struct Step {
    i8 x, y;
};
// Pixels per half step by direction 0..7.
constexpr Step kCharacterSteps[8] = {{0, -2}, {2, -1}, {4, 0},  {2, 1},
                                     {0, 2},  {-2, 1}, {-4, 0}, {-2, -1}};
// Walk applies these twice per frame: direction 2 moves 16 pixels a frame.
constexpr Step kMonsterSteps[8] = {{0, -4}, {4, -2}, {8, 0},  {4, 2},
                                   {0, 4},  {-4, 2}, {-8, 0}, {-4, -2}};

}  // namespace

// The 64-bit index lets signed and unsigned 32-bit values arrive unchanged, so a negative index or
// a large unsigned one fails the range test instead of wrapping into the table.
CharInfo* FindCharacter(i64 index) {
    return index >= 0 && index < g_characterCapacity ? &g_characters[index] : nullptr;
}

MonsterInfo* FindMonster(i64 index) {
    return index >= 0 && index < g_monsterCapacity ? &g_monsters[index] : nullptr;
}

NpcInfo* FindNpc(i64 index) {
    return index >= 0 && index < kNpcCapacity ? &g_npcs[index] : nullptr;
}

ActorKind ActorCodeKind(u32 code) {
    if (code == 0) return ActorKind::kNone;
    switch (code >> 16) {
        case 0:
            return ActorKind::kCharacter;
        case kNpcCodeBase >> 16:
            return ActorKind::kNpc;
        case kMonsterCodeBase >> 16:
            return ActorKind::kMonster;
        default:
            return ActorKind::kNone;
    }
}

// Splits the code into kind and index: 0x20005 is monster 5. The kind is set after the lookup
// succeeds, so a kind other than kNone comes with a record pointer that is not null.
ActorRef ResolveActor(u32 code) {
    ActorRef r;
    const u32 index = code & 0xFFFF;
    r.index = static_cast<i32>(index);
    switch (ActorCodeKind(code)) {
        case ActorKind::kCharacter:
            if ((r.character = FindCharacter(index))) r.kind = ActorKind::kCharacter;
            break;
        case ActorKind::kNpc:
            if ((r.npc = FindNpc(index))) r.kind = ActorKind::kNpc;
            break;
        case ActorKind::kMonster:
            if ((r.monster = FindMonster(index))) r.kind = ActorKind::kMonster;
            break;
        case ActorKind::kNone:
            break;
    }
    // A failed lookup must not hand on the index it was asked for.
    if (r.kind == ActorKind::kNone) r.index = 0;
    return r;
}

CharInfo* FindOwnCharacter(i64 ownIndex) {
    return ownIndex != 0 ? FindCharacter(ownIndex) : nullptr;
}

CharInfo* FindOwnCharacter() {
    return FindOwnCharacter(g_myCharIndex);
}

bool IsOwnCharacter(i64 index) {
    return index != 0 && index == g_myCharIndex;
}

bool IsDyingOrDead(const CharInfo& c) {
    return c.state == static_cast<u8>(CharState::kDying) ||
           c.state == static_cast<u8>(CharState::kDead);
}

bool IsDyingOrDead(const MonsterInfo& m) {
    return m.state == static_cast<u8>(MonsterState::kDying) ||
           m.state == static_cast<u8>(MonsterState::kDead);
}

bool IsDead(const CharInfo& c) {
    return c.state == static_cast<u8>(CharState::kDead);
}

// Works in screen pixels, not in cell differences. The vector is first made to point right, with 4
// added if it had to be turned round, and then sorted into up, diagonal, right or down. A target
// 32 right and 16 up gives A = 32, B = 16 and a ratio of 0.5, so direction 1; the opposite target
// gives 1 + 4 = 5.
int GetDirection8(u16 x1, u16 y1, u16 x2, u16 y2) {
    // Screen centres of the two cells.
    const WorldPixel a = g_map.CellToPixel(x1, y1), b = g_map.CellToPixel(x2, y2);
    i64 ax = i64{a.x} + 32, ay = i64{a.y} + 16;
    i64 bx = i64{b.x} + 32, by = i64{b.y} + 16;
    int d = 0;
    if (ax > bx) {
        std::swap(ax, bx);
        std::swap(ay, by);
        d += 4;
    }
    i64 A, B;
    if (by > ay) {
        A = by - ay;
        B = bx - ax;
        d += 2;
    } else {
        A = bx - ax;
        B = ay - by;
    }
    // The 0.33 threshold splits each quadrant into a straight and a diagonal
    // sector; the ratios are taken as 32-bit floats. The same cell (0 / 0)
    // adds nothing.
    if (A > B) {
        d += 1;
        if (static_cast<float>(B) / static_cast<float>(A) < 0.33f) d += 1;
    } else if (B != 0 && static_cast<float>(A) / static_cast<float>(B) > 0.33f) {
        d += 1;
    }
    // A target almost straight up but slightly left reaches 8: for 10 left and 40 up the sum is 4
    // + 2 + 1 + 1, which is direction 0 again.
    return d > 7 ? 0 : d;
}

void SetCharacterWalkStep(int index) {
    CharInfo* c = FindCharacter(index);
    if (!c) return;
    c->direction =
        GetDirection8(c->tileX, c->tileY, static_cast<u16>(c->nextX), static_cast<u16>(c->nextY));
    c->stepX = kCharacterSteps[c->direction].x;
    c->stepY = kCharacterSteps[c->direction].y;
}

// Reads the tile and next cell from the record, so both must be set first. GetDirection8 stays
// within 0..7, which keeps the table index in range; equal cells give direction 0.
void SetMonsterStep(int index) {
    MonsterInfo* m = FindMonster(index);
    if (!m) return;
    m->direction =
        GetDirection8(m->tileX, m->tileY, static_cast<u16>(m->nextX), static_cast<u16>(m->nextY));
    m->stepX = kMonsterSteps[m->direction].x;
    m->stepY = kMonsterSteps[m->direction].y;
}

namespace actors {

// Callers have to cope with 0, the answer when the animation is not found.
i32 FramesPerDirection(i64 spriteSet, i64 animation) {
    const CAnimation* a = FindAnimation(FindSpriteSet(spriteSet), animation);
    return a ? a->framesPerDirection : 0;
}

void Hearing::Play(i32 id, i32 volume) const {
    // Ids past the sound manager's slots (a spell number above 2, a monster
    // type past the table) play nothing.
    if (!audible || id < 0 || id >= kSoundSlotCount || !g_sound) return;
    g_sound->Play(id, 0, volume);
}

Hearing HearingAt(i32 x, i32 y) {
    Hearing h;
    const CharInfo* me = FindOwnCharacter();
    if (!me) return h;
    const double dx = x - me->tileX, dy = y - me->tileY;
    // The distance is cut to whole cells before the test: 7 by 7 cells is 9.9, becomes 9 and is
    // heard, while 10 cells in a straight line is not.
    h.d = static_cast<i32>(std::sqrt(dx * dx + dy * dy));
    h.audible = h.d < 10;
    return h;
}

// Two effects because they are drawn in different passes: the caster glow by the map pass, the
// cast glow by DrawEffects above the map.
void CastGlows(int x, int y, int tx, int ty, int spell) {
    SpawnEffect(EffectKind::kCasterGlow, x, y, tx, ty, spell);
    SpawnEffect(EffectKind::kCastGlow, x, y, tx, ty, spell);
}

void ClearActorGrid() {
    // A negative width would turn into a huge size in the cast below.
    if (!g_map.actorGrid || g_map.width <= 0) return;
    std::memset(g_map.actorGrid, 0, sizeof(u32) * static_cast<size_t>(g_map.width) * g_map.height);
}

void ClearActorCell(i32 x, i32 y) {
    // Writes 0, the actor code for nothing.
    if (g_map.actorGrid && g_map.InMap(x, y)) g_map.actorGrid[g_map.CellIndex(x, y)] = 0;
}

}  // namespace actors

namespace {

// What the last UpdateActors call left for the next one.
i32 g_lastStepTime = 0;
i32 g_untilDue = actors::Now::kNoneRunning;
bool g_actorChanged = false;

// What a step may change that the next call acts on: a new state acts at
// once, a new stamp starts an interval whose end only the next call's
// test records.
struct Pace {
    u8 state, pending;
    i32 frame, stamp;
    // Reads the fields by name, so one function serves characters and monsters. The characters'
    // motionStamp is compared separately in UpdateActors.
    template <typename Actor>
    static Pace Of(const Actor& a) {
        return {a.state, a.pending, a.frame, a.stamp};
    }
    bool operator!=(const Pace& o) const {
        return state != o.state || pending != o.pending || frame != o.frame || stamp != o.stamp;
    }
};

}  // namespace

void UpdateActors() {
    // Shared by all steps of this pass, so the actors see the same time and their interval tests
    // collect into one untilDue, which is read after the last step.
    const actors::Now t{g_clock.now, g_clock.stamp50, g_clock.stamp100, g_clock.stamp200};
    bool changed = false;
    // The count is limited to the list's capacity before it is used to read the list.
    const i32 chars =
        g_visibleCharCount < kVisibleCharCapacity ? g_visibleCharCount : kVisibleCharCapacity;
    for (i32 i = 0; i < chars; ++i) {
        const i32 index = g_visibleChars[i];
        if (CharInfo* c = FindCharacter(index)) {
            const Pace before = Pace::Of(*c);
            const i32 motion = c->motionStamp;
            actors::StepCharacter(index, *c, t);
            changed |= Pace::Of(*c) != before || c->motionStamp != motion;
        }
    }
    const i32 monsters = g_visibleMonsterCount < kVisibleMonsterCapacity ? g_visibleMonsterCount
                                                                         : kVisibleMonsterCapacity;
    for (i32 i = 0; i < monsters; ++i) {
        const i32 index = g_visibleMonsters[i];
        if (MonsterInfo* m = FindMonster(index)) {
            const Pace before = Pace::Of(*m);
            actors::StepMonster(index, *m, t);
            changed |= Pace::Of(*m) != before;
        }
    }
    // Starts at 1 because index 0 stays empty in the tables.
    for (i32 i = 1; i < kNpcCapacity; ++i) {
        // StepNpc renews the stamp whenever it changes the frame, so the stamp alone shows that an
        // NPC moved on.
        const i32 stamp = g_npcs[i].stamp;
        actors::StepNpc(g_npcs[i], t);
        changed |= g_npcs[i].stamp != stamp;
    }
    g_lastStepTime = t.now;
    g_untilDue = t.untilDue;
    g_actorChanged = changed;
}

i32 ActorsNextDue(i32 latest) {
    // A time already reached makes the next call due at once.
    if (g_actorChanged) return g_lastStepTime;
    if (g_untilDue == actors::Now::kNoneRunning) return latest;
    // Added as unsigned so that the clock may wrap: 2147483600 + 100 becomes -2147483596 instead
    // of overflowing a signed value.
    const i32 due =
        static_cast<i32>(static_cast<u32>(g_lastStepTime) + static_cast<u32>(g_untilDue));
    // Compares by difference, since a plain less-than would order the two times wrongly across the
    // wrap.
    return ClockDiff(due, latest) < 0 ? due : latest;
}
