// Creating effects: the free-slot search, SpawnEffect by kind and the
// flight of arrows and spells.
#include "world/effects.h"

#include <cstdlib>
#include <utility>

#include "core/game_clock.h"
#include "core/random.h"
#include "core/tables.h"
#include "display/sprite.h"
#include "sound/sound_table.h"
#include "world/actors.h"
#include "world/effect_common.h"
#include "world/map.h"

namespace {

constexpr i32 kItemDropSound = 16;

// A target cell as a 16-bit cell: values beyond either end are held there,
// so that a target left of or above the map's first cell does not become a
// cell 65,000 cells away.
i32 HoldCell(int v) {
    return v < 0 ? 0 : (v > 0xFFFF ? 0xFFFF : v);
}

bool KnownKind(EffectKind kind) {
    switch (kind) {
        case EffectKind::kHitSplash:
        case EffectKind::kGroundMark:
        case EffectKind::kArrow:
        case EffectKind::kDamageNumber:
        case EffectKind::kOneShot:
        case EffectKind::kItemDrop:
        case EffectKind::kCasterGlow:
        case EffectKind::kCastGlow:
        case EffectKind::kSpell:
            return true;
    }
    return false;
}

// A fresh slot: every field not set by its kind starts at 0, and both
// stamps at the creation time, so that the first step comes one interval
// after it.
EffectInfo& Claim(int slot, u16 kind, i32 x, i32 y, i32 now) {
    EffectInfo& e = g_effects[slot];
    e = EffectInfo{};
    e.inUse = 1;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.frameStamp = now;
    e.stepStamp = now;
    return e;
}

void KeepTarget(EffectInfo& e, i32 tx, i32 ty) {
    e.targetX = tx;
    e.targetY = ty;
    e.stepIndex = 0;
}

// Kind 1: a mark on a random neighbour of (x, y), stacked on a mark of the
// same kind, never on an object's cell.
void SpawnGroundMark(int slot, i32 x, i32 y, int value, i32 now) {
    static constexpr i32 kNeighbour[8][2] = {{1, -1}, {1, 0},  {1, 1},   {0, 1},
                                             {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}};
    const int pick = RandomBelow(8);
    const i32 mx = x + kNeighbour[pick][0], my = y + kNeighbour[pick][1];
    if (!g_map.InMap(mx, my) || !g_map.objectLayer || !g_map.groundMarkGrid) return;
    const i32 cell = g_map.CellIndex(mx, my);
    if (g_map.objectLayer[cell] != 0) return;
    u16& mark = g_map.groundMarkGrid[cell];
    if (mark != 0) {
        if ((mark >> 8) == value && (mark & 0xFF) <= 2) mark = static_cast<u16>(mark + 1);
        return;
    }
    // The cell holds mark x 256 + stack: only animations 0..255 fit.
    if (value < 0 || value > 0xFF) return;
    EffectInfo& e = Claim(slot, static_cast<u16>(EffectKind::kGroundMark), mx, my, now);
    e.frameInterval = effects::kGroundMarkLife;
    e.spriteSet = kGroundMarkSet;
    e.anim = static_cast<u16>(value);
    mark = static_cast<u16>(value * 256);
}

// Kind 256: a spell by the aim of its definition.
void SpawnSpell(int slot, i32 x, i32 y, i32 tx, i32 ty, int spell, i32 now) {
    EffectInfo& e = Claim(slot, static_cast<u16>(EffectKind::kSpell), x, y, now);
    e.frameInterval = 100;
    e.stepInterval = 20;
    e.spell = spell;
    e.spriteSet = static_cast<u16>(kSpellSetBase + SpellSchool(spell));
    e.anim = static_cast<u16>(SpellNumber(spell));
    e.glowSet = kSpellGlowSet;
    e.glowAnim = static_cast<u16>(SpellSchool(spell));
    e.glowFrame = 0;
    e.landed = 0;
    e.lightSize = 50;
    e.frameOffset = 0;
    e.phase = 0;
    KeepTarget(e, tx, ty);
    const CAnimation* a = FindAnimation(FindSpriteSet(e.spriteSet), e.anim);
    const i32 frames = effects::FrameCount(e);
    // The frames the spell shows before it lands: from frameOffset on,
    // flightFrames of them in flight, the whole direction at a cell.
    i32 shown = frames;
    switch (SpellDefFor(spell).targetPattern) {
        case 1:  // a projectile
            ComputeEffectFlight(slot);
            e.pixelY -= 32;
            e.phase = 1;
            if (spell == 0 || spell == 1) {
                e.flightFrames = 4;
                e.lightSize = 30;
            } else if (spell == 50) {
                e.flightFrames = 6;
                e.frameOffset = static_cast<u16>(e.direction16);
                e.lightSize = 30;
            } else {
                // Every other projectile loops its first four frames in flight.
                e.flightFrames = frames < 4 ? frames : 4;
            }
            shown = e.flightFrames;
            break;
        case 2:  // bursts on the target cell
            e.x = tx;
            e.y = ty;
            break;
        case 3:  // at the caster, facing the target
            ComputeEffectFlight(slot);
            if (spell == 2) e.frameOffset = static_cast<u16>(e.direction16 * 8);
            break;
        default:
            break;
    }
    // A facing the animation does not hold shows the first one.
    if (!a || e.frameOffset + shown > a->frameCount) e.frameOffset = 0;
}

}  // namespace

namespace effects {

i32 FrameCount(const EffectInfo& e) {
    const CAnimation* a = FindAnimation(FindSpriteSet(e.spriteSet), e.anim);
    return a ? a->framesPerDirection : 0;
}

void LayItem(i32 index, i32 x, i32 y) {
    if (index < 0 || index >= kGroundItemCapacity || !g_map.groundItemGrid) return;
    GroundItem& item = g_groundItems[index];
    // Only the item that is still falling onto this cell: one removed or
    // replaced meanwhile is not brought back.
    if (item.used != 2 || item.tileX != x || item.tileY != y || !g_map.InMap(x, y)) return;
    g_map.groundItemGrid[g_map.CellIndex(x, y)] = static_cast<u16>(index);
    item.used = 1;
}

}  // namespace effects

int FindFreeEffectSlot() {
    for (int slot = 0; slot < kEffectCapacity; ++slot) {
        if (g_effects[slot].inUse != 0) continue;
        if (static_cast<u32>(slot) >= g_effectCount) g_effectCount = static_cast<u32>(slot) + 1;
        return slot;
    }
    return -1;
}

void ComputeEffectFlight(int slot) {
    if (slot < 0 || slot >= kEffectCapacity) return;
    EffectInfo& e = g_effects[slot];
    // The cells are held to 16 bits, so their pixels fit 32 bits.
    const WorldPixel from = g_map.CellToPixel(e.x, e.y);
    const WorldPixel to = g_map.CellToPixel(e.targetX, e.targetY);
    i64 sx = from.x, sy = from.y;
    i64 tx = to.x, ty = to.y;
    e.stepDX = e.stepDY = 1.0;
    e.pixelX = static_cast<double>(sx);
    e.pixelY = static_cast<double>(sy);
    const i64 ax = std::llabs(sx - tx), ay = std::llabs(sy - ty);
    if (sy > ty)
        e.stepDY = -1.0;
    else if (sy == ty)
        e.stepDY = 0;
    int dir = 0;
    if (sx > tx) {
        std::swap(sx, tx);
        std::swap(sy, ty);
        dir = 8;
        e.stepDX = -1.0;
    } else if (sx == tx) {
        e.stepDX = 0;
    }
    // The major axis moves 32 pixels across or 16 up or down per step.
    if (ax < ay) {
        e.stepCount = static_cast<i32>(ay >> 4);
        e.stepDX *= 16.0 * static_cast<double>(ax) / static_cast<double>(ay);
        e.stepDY *= 16;
    } else if (ax > ay) {
        e.stepCount = static_cast<i32>(ax >> 5);
        e.stepDX *= 32;
        e.stepDY *= 32.0 * static_cast<double>(ay) / static_cast<double>(ax);
    } else {
        e.stepCount = static_cast<i32>(ax >> 4);
        e.stepDX *= 16;
        e.stepDY *= 16;
    }
    // The direction, with S now left of or level with T; the ratios are
    // 32-bit floats. A zero distance (0 / 0) adds nothing.
    i64 A, B;
    if (ty > sy) {
        A = ty - sy;
        B = tx - sx;
        dir += 4;
    } else {
        A = tx - sx;
        B = sy - ty;
    }
    if (A > B) {
        dir += 2;
        const float q = 1.0f - static_cast<float>(B) / static_cast<float>(A);
        if (q > 0.24f && q < 0.75f)
            dir += 1;
        else if (q > 0.75f)
            dir += 2;
    } else if (B != 0) {
        const float q = static_cast<float>(A) / static_cast<float>(B);
        if (q > 0.24f && q < 0.65f)
            dir += 1;
        else if (q > 0.65f)
            dir += 2;
    }
    e.direction16 = dir > 15 ? 0 : dir;
}

void SpawnEffect(EffectKind what, int x, int y, int targetX, int targetY, int value) {
    if (!KnownKind(what)) return;
    const u16 k = static_cast<u16>(what);
    const bool spell = what == EffectKind::kCasterGlow || what == EffectKind::kCastGlow ||
                       what == EffectKind::kSpell;
    if (spell && !SpellIdValid(static_cast<u32>(value))) return;
    if (what == EffectKind::kItemDrop && (value < 0 || value >= kGroundItemCapacity)) return;
    const i32 cx = static_cast<u16>(x), cy = static_cast<u16>(y);
    const i32 tx = HoldCell(targetX), ty = HoldCell(targetY);
    const i32 now = g_clock.now;
    const int slot = FindFreeEffectSlot();
    if (slot < 0) {
        // No room for the fall: the item lies at once.
        if (what == EffectKind::kItemDrop) effects::LayItem(value, cx, cy);
        return;
    }
    switch (what) {
        case EffectKind::kHitSplash: {
            EffectInfo& e = Claim(slot, k, cx, cy, now);
            e.frameInterval = 50;
            e.spriteSet = kHitSplashSet;
            const u32 v = static_cast<u32>(value);
            e.anim = static_cast<u16>((v & 0xFFFF) != 0 ? (v >> 16) - 1 : 0);
            break;
        }
        case EffectKind::kGroundMark:
            SpawnGroundMark(slot, cx, cy, value, now);
            break;
        case EffectKind::kArrow: {
            EffectInfo& e = Claim(slot, k, cx, cy, now);
            KeepTarget(e, tx, ty);
            e.stepInterval = 20;
            e.spriteSet = kArrowSet;
            e.anim = 0;
            ComputeEffectFlight(slot);
            e.pixelY -= 32;
            e.frame = static_cast<u16>(e.direction16);
            break;
        }
        case EffectKind::kDamageNumber: {
            EffectInfo& e = Claim(slot, k, cx, cy, now);
            e.stepInterval = 60;
            e.stepIndex = 0;
            e.stepCount = 10;
            e.value = value;
            break;
        }
        case EffectKind::kOneShot: {
            EffectInfo& e = Claim(slot, k, cx, cy, now);
            e.spriteSet = kOneShotSet;
            e.anim = static_cast<u16>(value & 0xFFFF);
            e.frameInterval = 100;
            e.value = value;
            KeepTarget(e, tx, ty);
            break;
        }
        case EffectKind::kItemDrop: {
            EffectInfo& e = Claim(slot, k, cx, cy, now);
            e.spriteSet = kGroundItemSet;
            e.anim = ItemDefFor(g_groundItems[value].itemCode).iconAnimation;
            e.frameInterval = 200;
            e.value = value;
            KeepTarget(e, tx, ty);
            const CharInfo* me = FindOwnCharacter();
            if (e.anim == 0 && me && std::abs(cx - me->tileX) < 10 &&
                std::abs(cy - me->tileY) < 10 && g_sound)
                g_sound->Play(kItemDropSound, 0, 80);
            break;
        }
        case EffectKind::kCasterGlow:
        case EffectKind::kCastGlow: {
            EffectInfo& e = Claim(slot, k, cx, cy, now);
            const bool atCaster = what == EffectKind::kCasterGlow;
            e.frameInterval = atCaster ? 100 : 50;
            e.spell = value;
            e.spriteSet = static_cast<u16>(atCaster ? kCasterGlowSet : kCastGlowSet);
            e.anim = static_cast<u16>(SpellSchool(static_cast<u32>(value)));
            KeepTarget(e, tx, ty);
            break;
        }
        case EffectKind::kSpell:
            SpawnSpell(slot, cx, cy, tx, ty, value, now);
            break;
    }
}
