// Records that place and move monsters. An attack, hit or cast starts at
// once when the monster is idle or not yet active, and is only queued
// otherwise.
#include <cstdlib>

#include "core/random.h"
#include "net/record_handlers.h"
#include "world/actors.h"
#include "world/effects.h"

namespace records {

namespace {

constexpr u8 kPendingNone = 255;
constexpr u8 kTakeCommand = 255;
constexpr u8 kMarkerLastStep = 0x9A;
constexpr u8 kMarkerMoreSteps = 0xFE;

constexpr int kEffectHitSplash = 0;
constexpr int kEffectDamageNumber = 10;
constexpr int kEffectCasterGlow = 254;
constexpr int kEffectCastGlow = 255;

bool StartsAtOnce(const MonsterInfo& m) {
    return m.state == 0 || m.active == 0;
}

// Type, sprite set, in use, and the high-water count.
void Mark(MonsterInfo& m, u32 index, i8 type) {
    m.type = type;
    m.spriteSet = MonsterSpriteSet(type);
    m.active = 1;
    RaiseMonsterHighWater(index);
}

// Fields shared by the walk, attack and cast records: index, the monster's
// cell, the other cell, type.
struct Move {
    u32 index;
    u16 x1, y1, x2, y2;
};

bool MoveValid(const Move& m, i8 type) {
    return MonsterAt(m.index) && MonsterTypeValid(type) && CellInMap(m.x1, m.y1) &&
           CellInMap(m.x2, m.y2);
}

void QueueMove(MonsterInfo& m, const Move& mv, u8 pending) {
    m.cmdX = static_cast<i16>(mv.x1);
    m.cmdY = static_cast<i16>(mv.y1);
    m.cmdTargetX = static_cast<i16>(mv.x2);
    m.cmdTargetY = static_cast<i16>(mv.y2);
    m.pending = pending;
}

// tile = the command cell, next = the command target.
void PlaceOnCommand(MonsterInfo& m) {
    m.tileX = static_cast<u16>(m.cmdX);
    m.tileY = static_cast<u16>(m.cmdY);
    m.nextX = m.cmdTargetX;
    m.nextY = m.cmdTargetY;
}

}  // namespace

// 11: index, marker 0xFE, x, y, type, marker 0xFE (one right marker will do).
void OnMonsterAppears(const RecordReader& r) {
    const u32 index = r.U16(1);
    const u8 marker1 = r.U8(3), marker2 = r.U8(9);
    const u16 x = r.U16(4), y = r.U16(6);
    const i8 type = r.I8(8);
    MonsterInfo* m = MonsterAt(index);
    if ((marker1 != 0xFE && marker2 != 0xFE) || !m || !MonsterTypeValid(type) || !CellInMap(x, y))
        return;
    m->tileX = x;
    m->tileY = y;
    m->state = kTakeCommand;
    m->pending = 1;
    Mark(*m, index, type);
}

// 12: index, x1, y1, x2, y2, marker (0xFE more steps, 0x9A the last step),
// type, status.
void OnMonsterWalks(const RecordReader& r) {
    const Move mv{r.U16(1), r.U16(3), r.U16(5), r.U16(7), r.U16(9)};
    const u8 marker = r.U8(11);
    const i8 type = r.I8(12);
    const u8 status = r.U8(13);
    if (marker != kMarkerMoreSteps && marker != kMarkerLastStep) return;
    if (!MoveValid(mv, type)) return;
    MonsterInfo& m = *MonsterAt(mv.index);
    QueueMove(m, mv, 2);
    if (m.active == 0) {
        m.tileX = mv.x1;
        m.tileY = mv.y1;
        m.nextX = static_cast<i16>(mv.x2);
        m.nextY = static_cast<i16>(mv.y2);
        m.status = status;
        Mark(m, mv.index, type);
        m.state = 1;
        m.offX = m.offY = 0;
        m.frame = 0;
        m.animation = 2;
        m.pending = kPendingNone;
        SetMonsterStep(static_cast<int>(mv.index));
        m.stamp = Now();
    }
    // An active monster ends its walk on its current next cell.
    if (marker == kMarkerLastStep) {
        m.destX = m.nextX;
        m.destY = m.nextY;
    } else {
        m.destX = m.destY = 0;
    }
    if (m.state == 0) m.state = kTakeCommand;
}

// 13: index, x1, y1 (the monster's cell), x2, y2 (the target), type, status.
void OnMonsterAttacks(const RecordReader& r) {
    const Move mv{r.U16(1), r.U16(3), r.U16(5), r.U16(7), r.U16(9)};
    const i8 type = r.I8(11);
    const u8 status = r.U8(12);
    if (!MoveValid(mv, type)) return;
    MonsterInfo& m = *MonsterAt(mv.index);
    QueueMove(m, mv, 3);
    if (StartsAtOnce(m)) {
        m.state = 2;
        bool longAttack;
        if (type == 5)
            longAttack = std::abs(mv.x1 - mv.x2) < 2 && std::abs(mv.y1 - mv.y2) < 2;
        else
            longAttack = !(RandomBelow(4) > 1);
        m.frame = longAttack ? 4 : 0;
        m.attackFrames = longAttack ? 7 : 3;
        m.animation = 4;
        PlaceOnCommand(m);
        SetMonsterStep(static_cast<int>(mv.index));
        m.pending = kPendingNone;
        m.active = 1;
        m.stamp = Now();
    }
    m.status = status;
    Mark(m, mv.index, type);
}

// 14: index, x, y, type, status, damage.
void OnMonsterDies(const RecordReader& r) {
    const u32 index = r.U16(1);
    const u16 x = r.U16(3), y = r.U16(5);
    const i8 type = r.I8(7);
    const u8 status = r.U8(8);
    const u16 damage = r.U16(9);
    MonsterInfo* m = MonsterAt(index);
    if (!m || !MonsterTypeValid(type) || !CellInMap(x, y)) return;
    m->tileX = x;
    m->tileY = y;
    m->state = 4;
    m->animation = 8;
    m->frame = 0;
    m->status = status;
    Mark(*m, index, type);
    m->damage = damage;
    SpawnEffect(kEffectDamageNumber, x, y, 0, 0, damage);
    for (int i = 0; i < 4; ++i) SpawnEffect(kEffectHitSplash, x, y, 0, 0, type * 65536 + 2);
}

// 15: index, x, y, type, one byte not examined, damage.
void OnMonsterHit(const RecordReader& r) {
    const u32 index = r.U16(1);
    const u16 x = r.U16(3), y = r.U16(5);
    const i8 type = r.I8(7);
    const u16 damage = r.U16(9);
    MonsterInfo* m = MonsterAt(index);
    if (!m || !MonsterTypeValid(type) || !CellInMap(x, y)) return;
    m->cmdX = static_cast<i16>(x);
    m->cmdY = static_cast<i16>(y);
    m->pending = 5;
    m->damage = damage;
    if (StartsAtOnce(*m)) {
        m->state = 5;
        m->frame = 0;
        m->animation = 6;
        m->tileX = x;
        m->tileY = y;
        SpawnEffect(kEffectDamageNumber, x, y, 0, 0, damage);
        m->pending = kPendingNone;
        m->active = 1;
    }
    Mark(*m, index, type);
}

// 23: index, x1, y1 (the caster), x2, y2 (the target), type, status, spell id.
void OnMonsterCasts(const RecordReader& r) {
    const Move mv{r.U16(1), r.U16(3), r.U16(5), r.U16(7), r.U16(9)};
    const i8 type = r.I8(11);
    const u8 status = r.U8(12), spell = r.U8(13);
    if (!MoveValid(mv, type) || !SpellIdValid(spell)) return;
    MonsterInfo& m = *MonsterAt(mv.index);
    QueueMove(m, mv, 32);
    m.spell = spell;
    if (StartsAtOnce(m)) {
        m.state = 22;
        m.frame = 4;
        m.attackFrames = 7;
        m.animation = 4;
        PlaceOnCommand(m);
        SetMonsterStep(static_cast<int>(mv.index));
        m.pending = kPendingNone;
        m.active = 1;
        SpawnEffect(kEffectCasterGlow, mv.x1, mv.y1, mv.x2, mv.y2, spell);
        SpawnEffect(kEffectCastGlow, mv.x1, mv.y1, mv.x2, mv.y2, spell);
    }
    m.status = status;
    Mark(m, mv.index, type);
}

// 101: type, index, x, y.
void OnMonsterRespawns(const RecordReader& r) {
    const i8 type = r.I8(1);
    const u32 index = r.U16(2);
    const u16 x = r.U16(4), y = r.U16(6);
    MonsterInfo* m = MonsterAt(index);
    if (!m || !MonsterTypeValid(type) || !CellInMap(x, y)) return;
    m->Reset();
    m->type = type;
    m->spriteSet = MonsterSpriteSet(type);
    m->tileX = x;
    m->tileY = y;
    RaiseMonsterHighWater(index);
    m->active = 1;
}

}  // namespace records
