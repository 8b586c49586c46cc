// Drawing the effects that lie above the map: splashes, arrows, damage
// numbers, cast glows, spells, one-shot animations and falling items. The
// caster glows and the spells' glows on the ground are drawn by the map pass.
#include "core/tables.h"
#include "display/display_setup.h"
#include "display/light.h"
#include "display/renderer.h"
#include "display/sprite.h"
#include "world/effects.h"
#include "world/map.h"
#include "world/map_setup.h"
#include "world/view_panel.h"

namespace {

enum class Blit { kPlain, kHalf, kTable };

constexpr u16 kDamageColour = 0xF700;
constexpr u16 kSpellLightColour = 0x5800;

// Frame `frame` of animation a with its top-left at (x, y) plus the
// animation's draw offset; a frame the animation does not hold is skipped.
void Draw(u16* dst, i32 pitch, const CAnimation* a, i64 frame, i32 x, i32 y, Blit how) {
    if (!a || frame < 0 || frame >= a->frameCount || frame >= kMaxFrames) return;
    const CSprite& f = a->frames[frame];
    const i32 tokens = a->frameTokens[frame];
    x += a->offsetX;
    y += a->offsetY;
    switch (how) {
        case Blit::kPlain:
            g_renderer.BlitRle(dst, f, x, y, tokens, pitch);
            break;
        case Blit::kHalf:
            g_renderer.BlitRleHalf(dst, f, x, y, tokens, pitch);
            break;
        case Blit::kTable:
            g_renderer.BlitRleTable(dst, f, x, y, tokens, pitch);
            break;
    }
}

}  // namespace

void DrawEffects() {
    u16* dst = g_workPixels;
    const i32 pitch = g_workPitchPixels;
    if (!dst || pitch <= 0) return;
    const i32 camX = static_cast<i32>(g_cameraX);
    const i32 camY = static_cast<i32>(g_cameraY);
    const i32 count = g_effectCount < static_cast<u32>(kEffectCapacity)
                          ? static_cast<i32>(g_effectCount)
                          : kEffectCapacity;
    for (i32 i = 0; i < count; ++i) {
        const EffectInfo& e = g_effects[i];
        if (e.inUse != 1) continue;
        const CAnimation* a = FindAnimation(FindSpriteSet(e.spriteSet), e.anim);
        // The cell's left vertex and the flying position on the screen.
        const WorldPixel cell = g_map.CellToPixel(e.x, e.y);
        const i32 cellX = cell.x - camX;
        const i32 cellY = cell.y - camY;
        const i32 pixX = static_cast<i32>(e.pixelX) - camX;
        const i32 pixY = static_cast<i32>(e.pixelY) - camY;
        switch (static_cast<EffectKind>(e.kind)) {
            case EffectKind::kHitSplash:
                Draw(dst, pitch, a, e.frame, cellX, cellY, Blit::kHalf);
                break;
            case EffectKind::kArrow:
                Draw(dst, pitch, a, e.frame, pixX, pixY, Blit::kPlain);
                break;
            case EffectKind::kDamageNumber:
                // Rises 5 pixels per step from 64 pixels above the cell.
                g_font.DrawNumber(dst, cellX + 8, cellY - 64 - 5 * e.stepIndex, e.value, 5,
                                  kDamageColour, pitch);
                break;
            case EffectKind::kOneShot:
            case EffectKind::kCastGlow:
                Draw(dst, pitch, a, e.frame, cellX, cellY, Blit::kTable);
                break;
            case EffectKind::kItemDrop:
                Draw(dst, pitch, a, e.frame, cellX, cellY, Blit::kPlain);
                break;
            case EffectKind::kSpell: {
                const bool flying = e.phase == 1;
                if (e.phase != 0 && !flying) break;
                // Every spell light has owner 0: the last one drawn is the one
                // the next frame's map pass stamps.
                if (g_map.lightsOn) {
                    if (flying)
                        AddLightSource(0, pixX, pixY + 16, e.lightSize, kSpellLightColour, 0);
                    else
                        AddLightSource(0, cellX + 32, cellY, e.lightSize, kSpellLightColour, 0);
                }
                const i64 frame = i64{e.frame} + e.frameOffset;
                if (flying)
                    Draw(dst, pitch, a, frame, pixX, pixY, Blit::kTable);
                else
                    Draw(dst, pitch, a, frame, cellX, cellY, Blit::kTable);
                break;
            }
            case EffectKind::kGroundMark:
            case EffectKind::kCasterGlow:
                break;  // drawn by the map pass
        }
    }
}
