// Records that place and move monsters. An attack, hit or cast starts at
// once when the monster is idle or not yet active, and is only queued
// otherwise.
#include "net/record_handlers.h"
#include "world/actors.h"

namespace records {

namespace {

constexpr u8 kMarkerLastStep = 0x9A;
constexpr u8 kMarkerMoreSteps = 0xFE;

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
    ActionCells Cells(bool lastStep = false) const { return {x1, y1, x2, y2, lastStep}; }
};

bool MoveValid(const Move& m, i8 type) {
    return MonsterAt(m.index) && MonsterTypeValid(type) && CellInMap(m.x1, m.y1) &&
           CellInMap(m.x2, m.y2);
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
    StartMonsterAction(static_cast<i32>(index), MonsterCommand::kStand, ActionCells{x, y});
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
    const ActionCells cells = mv.Cells(marker == kMarkerLastStep);
    // An active monster ends its walk on its current next cell.
    QueueMonsterCommand(m, MonsterCommand::kWalk, cells);
    if (m.active == 0) {
        m.status = status;
        Mark(m, mv.index, type);
        StartMonsterAction(static_cast<i32>(mv.index), MonsterCommand::kWalk, cells);
    }
    TakeCommandWhenIdle(m);
}

// 13: index, x1, y1 (the monster's cell), x2, y2 (the target), type, status.
void OnMonsterAttacks(const RecordReader& r) {
    const Move mv{r.U16(1), r.U16(3), r.U16(5), r.U16(7), r.U16(9)};
    const i8 type = r.I8(11);
    const u8 status = r.U8(12);
    if (!MoveValid(mv, type)) return;
    MonsterInfo& m = *MonsterAt(mv.index);
    QueueMonsterCommand(m, MonsterCommand::kAttack, mv.Cells());
    const bool atOnce = StartsAtOnce(m);
    m.status = status;
    Mark(m, mv.index, type);
    if (atOnce) StartMonsterAction(static_cast<i32>(mv.index), MonsterCommand::kAttack, mv.Cells());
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
    m->status = status;
    Mark(*m, index, type);
    m->damage = damage;
    StartMonsterAction(static_cast<i32>(index), MonsterCommand::kDie, ActionCells{x, y});
}

// 15: index, x, y, type, one byte not examined, damage.
void OnMonsterHit(const RecordReader& r) {
    const u32 index = r.U16(1);
    const u16 x = r.U16(3), y = r.U16(5);
    const i8 type = r.I8(7);
    const u16 damage = r.U16(9);
    MonsterInfo* m = MonsterAt(index);
    if (!m || !MonsterTypeValid(type) || !CellInMap(x, y)) return;
    QueueMonsterCommand(*m, MonsterCommand::kHit, ActionCells{x, y});
    m->damage = damage;
    if (StartsAtOnce(*m))
        StartMonsterAction(static_cast<i32>(index), MonsterCommand::kHit, ActionCells{x, y});
    Mark(*m, index, type);
}

// 23: index, x1, y1 (the caster), x2, y2 (the target), type, status, spell id.
void OnMonsterCasts(const RecordReader& r) {
    const Move mv{r.U16(1), r.U16(3), r.U16(5), r.U16(7), r.U16(9)};
    const i8 type = r.I8(11);
    const u8 status = r.U8(12), spell = r.U8(13);
    if (!MoveValid(mv, type) || !SpellIdValid(spell)) return;
    MonsterInfo& m = *MonsterAt(mv.index);
    QueueMonsterCommand(m, MonsterCommand::kCast, mv.Cells());
    m.spell = spell;
    if (StartsAtOnce(m))
        StartMonsterAction(static_cast<i32>(mv.index), MonsterCommand::kCast, mv.Cells());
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
