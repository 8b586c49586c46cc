// The pick grid: one actor code per 16 x 4 screen pixels, stamped from the
// actors' current frames, through which the interface finds what lies under
// the mouse.
#include <algorithm>

#include "core/tables.h"
#include "display/renderer.h"
#include "display/sprite.h"
#include "world/map.h"

namespace {

constexpr i32 kPickColumns = 40;
constexpr i32 kPickBands = 13;

// Stamps frame `frame` of animation `a` (when it has one) with `code`.
void Stamp(u32* grid, const CAnimation* a, i64 frame, i32 x, i32 y, u32 code) {
    // Callers work out the frame from actor data without checking it, so this test keeps a
    // direction or frame beyond the animation from indexing past frames and frameTokens.
    if (!a || frame < 0 || frame >= a->frameCount || frame >= kMaxFrames) return;
    g_renderer.StampPickGrid(grid, a->frames[frame], x, y, a->frameTokens[frame], code, 640);
}

}  // namespace

u32 PickGridCodeAt(const u32* grid, i32 x, i32 y) {
    if (!grid) return 0;
    x = std::clamp(x, 0, 639);
    y = std::clamp(y, 0, 479);
    // The point (100, 50) reads 12 * 40 + 6 = 486; the corner (639, 479) reads 4799, the highest
    // index the clamps allow.
    return grid[(y / 4) * kPickColumns + x / 16];
}

// Reads the codes that BuildVisibleSet puts into actorGrid, so that pass has to come first. A
// width of zero or less returns early because the origin is split into row and column by dividing
// by it.
void CMap::BuildPickGrid() {
    if (!pickGrid || !actorGrid || width <= 0) return;
    const i32 camX = static_cast<i32>(viewPanel.scrollX);
    const i32 camY = static_cast<i32>(viewPanel.scrollY);
    const ViewRect& client = viewPanel.clientRect;
    const i32 origin = PixelToCell(client.left + camX, client.top + camY);
    const i32 r0 = origin / width - 1;
    const i32 c0 = origin % width;

    for (i32 e = 0; e < kPickBands; ++e) {
        // A step of n adds one to both row and column; a step of e adds one to the row and takes
        // one from the column. Alone they reach only every second cell, and s = 1 fills the gaps.
        // With r0 = 9 and c0 = 20, column 20 row 9 comes from s = 0, and row 10 below it from s =
        // 1.
        for (i32 s = 0; s < 2; ++s)
            for (i32 n = 12; n >= 0; --n) {
                const i32 row = r0 + n + e + s, col = c0 + n - e;
                if (!InMap(col, row)) continue;
                const u32 k = actorGrid[CellIndex(col, row)];
                if (k == 0) continue;
                const WorldPixel at = CellToPixel(col, row);
                const i32 wx = at.x - camX;
                const i32 wy = at.y - camY;
                // The high half selects the table (0 character, 1 NPC, 2 monster) and the low half
                // is the index, so 0x00010005 is NPC 5.
                const u32 kind = k >> 16;
                const u32 index = k & 0xFFFF;
                if (kind == 0) {
                    const CharInfo* c = index < 2000 ? characters[index] : nullptr;
                    if (!c) continue;
                    CSpriteSet* set = SpriteSet(c->spriteSet);
                    CAnimation* a = FindAnimation(set, c->animation);
                    if (!a) continue;
                    // The figure's parts: its linked animations, then itself
                    // where the list ends; shadows (draw mode 4 or less) are
                    // not picked.
                    for (i32 j = 0; j < 10; ++j) {
                        // The end mark, 0xFF or the figure's own animation number, must be among
                        // the ten links for the figure itself to be stamped.
                        const u8 link = a->partLinks[j];
                        const bool last = link == 0xFF || link == c->animation;
                        const CAnimation* p = last ? a : FindAnimation(set, link);
                        if (p && p->drawMode > 4) {
                            // Frames lie direction after direction: with 8 per direction,
                            // direction 3 and frame 2 give 26. Each part counts with its own
                            // framesPerDirection.
                            const i64 f =
                                static_cast<i64>(c->direction) * p->framesPerDirection + c->frame;
                            Stamp(pickGrid, p, f, wx + p->offsetX + c->offX,
                                  wy + p->offsetY + c->offY, k);
                        }
                        if (last) break;
                    }
                } else if (kind == 1 || kind == 2) {
                    i32 spriteSet, animation, direction, frame, offX, offY;
                    if (kind == 1) {
                        const NpcInfo* p = index < 30 ? npcs[index] : nullptr;
                        if (!p) continue;
                        spriteSet = p->spriteSet, animation = p->animation;
                        direction = p->direction, frame = p->frame, offX = p->offX, offY = p->offY;
                    } else {
                        const MonsterInfo* m = index < 5000 ? monsters[index] : nullptr;
                        if (!m) continue;
                        spriteSet = m->spriteSet, animation = m->animation;
                        direction = m->direction, frame = m->frame, offX = m->offX, offY = m->offY;
                    }
                    const CAnimation* a = FindAnimation(SpriteSet(spriteSet), animation);
                    if (!a) continue;
                    const i64 f = static_cast<i64>(direction) * a->framesPerDirection + frame;
                    Stamp(pickGrid, a, f, wx + a->offsetX + offX, wy + a->offsetY + offY, k);
                }
            }
        if (r0 + e + 1 >= height - 1) break;
    }
}
