// Advancing the effects on the frame driver's 5 ms tick.
#include "core/game_clock.h"
#include "core/random.h"
#include "core/tables.h"
#include "world/effect_common.h"
#include "world/effects.h"
#include "world/map.h"

namespace {

// Frees a slot; one at the top of the table also lowers the count.
void Free(u32 slot) {
    g_effects[slot].inUse = 0;
}
void FreeAtTop(u32 slot) {
    g_effects[slot].inUse = 0;
    if (slot + 1 == g_effectCount) g_effectCount -= 1;
}

// The next frame is due: it is taken and the stamp moves on.
bool NextFrame(EffectInfo& e, i32 now) {
    if (!ClockPassed(now, e.frameStamp, e.frameInterval)) return false;
    e.frame = static_cast<u16>(e.frame + 1);
    e.frameStamp = now;
    return true;
}

void HitSplash(u32 slot, EffectInfo& e, i32 now) {
    if (!NextFrame(e, now) || e.frame < effects::FrameCount(e)) return;
    // A splash leaves a mark on a neighbouring cell now and then.
    if (RandomBelow(3) == 1) SpawnEffect(EffectKind::kGroundMark, e.x, e.y, 0, 0, e.anim);
    FreeAtTop(slot);
}

void GroundMark(u32 slot, EffectInfo& e, i32 now) {
    if (!ClockPassed(now, e.frameStamp, effects::kGroundMarkLife)) return;
    Free(slot);
    // The cell is cleared only while it still holds this mark: an
    // animation-0 mark is stored as 0, and another mark may have been made
    // on its cell since.
    if (!g_map.groundMarkGrid || !g_map.InMap(e.x, e.y)) return;
    u16& mark = g_map.groundMarkGrid[g_map.CellIndex(e.x, e.y)];
    if ((mark >> 8) == e.anim) mark = 0;
}

void Arrow(u32 slot, EffectInfo& e, i32 now) {
    if (!ClockPassed(now, e.frameStamp, e.stepInterval)) return;
    e.stepIndex += 1;
    if (e.stepIndex > e.stepCount) {
        Free(slot);
    } else {
        e.pixelX += e.stepDX;
        e.pixelY += e.stepDY;
    }
    e.frameStamp = now;
}

void DamageNumber(u32 slot, EffectInfo& e, i32 now) {
    if (!ClockPassed(now, e.frameStamp, 60)) return;
    e.stepIndex += 1;
    if (e.stepIndex > e.stepCount) Free(slot);
    e.frameStamp = now;
}

// One-shot animations and cast glows: played once.
void PlayOnce(u32 slot, EffectInfo& e, i32 now) {
    if (NextFrame(e, now) && e.frame >= effects::FrameCount(e)) FreeAtTop(slot);
}

void ItemDrop(u32 slot, EffectInfo& e, i32 now) {
    if (!NextFrame(e, now) || e.frame < effects::FrameCount(e)) return;
    FreeAtTop(slot);
    effects::LayItem(e.value, e.x, e.y);
}

// A spell at a cell: its light swells to above 70 and fades again.
void SpellAtCell(u32 slot, EffectInfo& e, i32 now) {
    if (!NextFrame(e, now)) return;
    if (e.landed == 0)
        e.lightSize = static_cast<u8>(e.lightSize + 10);
    else
        e.lightSize = static_cast<u8>(e.lightSize - 10);
    if (e.lightSize > 70) e.landed = 1;
    if (e.frame >= effects::FrameCount(e)) FreeAtTop(slot);
    e.glowFrame = static_cast<u16>(e.glowFrame > 2 ? 2 : e.glowFrame + 1);
}

// A flying spell loops its first flightFrames frames until it lands, then
// plays the rest of its animation once where it landed.
void SpellInFlight(u32 slot, EffectInfo& e, i32 now) {
    if (NextFrame(e, now)) {
        e.lightSize = static_cast<u8>(e.lightSize + 10);
        if (e.lightSize > 80) e.lightSize = 50;
        if (e.frame >= e.flightFrames) {
            e.frame = 0;
            // Only a landed spell ends; one whose flight frames are its whole
            // animation keeps looping until it lands.
            if (e.landed && e.flightFrames == effects::FrameCount(e)) {
                Free(slot);
                return;
            }
        }
        if (e.landed == 0)
            e.glowFrame = static_cast<u16>(e.glowFrame >= 3 ? 0 : e.glowFrame + 1);
        else
            e.glowFrame = static_cast<u16>(e.glowFrame >= 3 ? 2 : e.glowFrame + 1);
    }
    if (e.landed != 0 || !ClockPassed(now, e.stepStamp, e.stepInterval)) return;
    e.stepIndex += 1;
    if (e.stepIndex > e.stepCount) {
        e.landed = 1;
        e.frame = static_cast<u16>(e.flightFrames);
        e.flightFrames = effects::FrameCount(e);
        e.frameOffset = 0;
        e.lightSize = 40;
        e.glowFrame = 0;
    } else {
        e.pixelX += e.stepDX;
        e.pixelY += e.stepDY;
    }
    e.stepStamp = now;
}

}  // namespace

bool EndItemFall(u16 x, u16 y) {
    const u32 top =
        g_effectCount < static_cast<u32>(kEffectCapacity) ? g_effectCount : kEffectCapacity;
    for (u32 i = 0; i < top; ++i) {
        EffectInfo& e = g_effects[i];
        if (!e.inUse || e.kind != static_cast<u16>(EffectKind::kItemDrop) || e.x != x || e.y != y)
            continue;
        const u32 index = static_cast<u32>(e.value);
        if (index >= static_cast<u32>(kGroundItemCapacity) || g_groundItems[index].used != 2)
            continue;
        FreeAtTop(i);
        g_groundItems[index].Clear();
        return true;
    }
    return false;
}

void UpdateEffects() {
    const i32 now = g_clock.now;
    // Effects spawned here (marks) and slots freed at the top move the count.
    for (u32 slot = 0; slot < g_effectCount && slot < static_cast<u32>(kEffectCapacity); ++slot) {
        EffectInfo& e = g_effects[slot];
        if (e.inUse != 1) continue;
        switch (static_cast<EffectKind>(e.kind)) {
            case EffectKind::kHitSplash:
                HitSplash(slot, e, now);
                break;
            case EffectKind::kGroundMark:
                GroundMark(slot, e, now);
                break;
            case EffectKind::kArrow:
                Arrow(slot, e, now);
                break;
            case EffectKind::kDamageNumber:
                DamageNumber(slot, e, now);
                break;
            case EffectKind::kOneShot:
            case EffectKind::kCasterGlow:
            case EffectKind::kCastGlow:
                PlayOnce(slot, e, now);
                break;
            case EffectKind::kItemDrop:
                ItemDrop(slot, e, now);
                break;
            case EffectKind::kSpell:
                if (e.phase == 0)
                    SpellAtCell(slot, e, now);
                else if (e.phase == 1)
                    SpellInFlight(slot, e, now);
                break;
        }
    }
}
