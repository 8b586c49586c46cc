// Map drawing: ground bands, ground glows, marks and items, objects and
// actors from the back of the screen to the front, speech bubbles; and the
// light grid of light mode.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "core/tables.h"
#include "display/darken.h"
#include "display/light.h"
#include "display/renderer.h"
#include "world/actors.h"
#include "world/map.h"

namespace {

constexpr i32 kMarkSet = 1026;
constexpr i32 kGroundItemSet = 2306;
constexpr i32 kEmblemSet = 2314;
// Light cells the map raises: rows 0..101 of the 80 x 120 grid.
constexpr i32 kLitCells = 8160;

// Picks which of the renderer's run-length blitters BlitFrame calls; only Tint makes use of the
// colour argument.
enum class Blit { Plain, Half, Table, Tint };

// One frame of an animation, nullptr when the animation has no such frame.
const CSprite* FrameOf(const CAnimation* a, i64 frame) {
    // The kMaxFrames test backs up frameCount, because BlitFrame indexes frameTokens with the same
    // frame number once this returns a sprite.
    if (!a || frame < 0 || frame >= a->frameCount || frame >= kMaxFrames) return nullptr;
    return &a->frames[frame];
}

// A null animation or a frame out of range draws nothing, so callers may pass the result of a
// lookup or a computed frame number unchecked.
void BlitFrame(u16* dst, i32 pitch, const CAnimation* a, i64 frame, i32 x, i32 y, Blit how,
               u16 colour = 0) {
    const CSprite* f = FrameOf(a, frame);
    if (!f) return;
    const i32 tokens = a->frameTokens[frame];
    const CRenderer& r = g_renderer;
    switch (how) {
        case Blit::Plain:
            r.BlitRle(dst, *f, x, y, tokens, pitch);
            break;
        case Blit::Half:
            r.BlitRleHalf(dst, *f, x, y, tokens, pitch);
            break;
        case Blit::Table:
            r.BlitRleTable(dst, *f, x, y, tokens, pitch);
            break;
        case Blit::Tint:
            r.BlitRleTint(dst, *f, x, y, colour, tokens, pitch);
            break;
    }
}

// The parts of animation `index` of `set` in drawing order: its linked
// animations, then itself where the list ends. Links to animations the set
// does not hold are skipped.
template <typename Fn>
void ForEachPart(CSpriteSet* set, i64 index, Fn draw) {
    CAnimation* a = FindAnimation(set, index);
    if (!a) return;
    // For index 5 with links 3, 7, 0xFF the order is 3, 7, 5. A link equal to the index ends the
    // list just as 0xFF does, which also keeps the animation from being drawn twice.
    for (i32 j = 0; j < 10; ++j) {
        const u8 link = a->partLinks[j];
        if (link == 0xFF || link == index) {
            draw(a);
            return;
        }
        if (CAnimation* part = FindAnimation(set, link)) draw(part);
    }
}

// Raises the light grid's cells (rows 0..101) under an s x s mask centred on
// cell (c, q) to the mask's values (mode 0) or to s / 2 minus them (other
// modes); zero mask bytes leave their cells. The rows and columns that fall
// outside the grid are cut off before the loops, and mode 0, the map's own
// lights, takes 16 cells at a time.
void StampLightMask(u8* grid, const u8* mask, i32 s, i32 c, i32 q, i32 mode) {
    constexpr i32 kLitRows = kLitCells / 80;
    const i32 h = s / 2;
    // Mask column k falls on grid column c - h + k, so k0 and k1 keep that within 0..79. With s =
    // 20 and c = 3, h is 10 and k runs 7..19, covering columns 0..12; with c = 75 it runs 0..14,
    // covering 65..79.
    const i32 k0 = std::max(0, h - c), k1 = std::min(s, 80 + h - c);
    const i32 i0 = std::max(0, h - q), i1 = std::min(s, kLitRows + h - q);
    if (k0 >= k1 || i0 >= i1) return;
    for (i32 i = i0; i < i1; ++i) {
        // g is shifted so that g[k] is the cell under m[k]. When c < h it starts left of the row,
        // so it must only be indexed with k from k0 up.
        u8* g = grid + static_cast<i64>(q - h + i) * 80 + (c - h);
        const u8* m = mask + i * s;
        i32 k = k0;
        if (mode == 0) {
            // A mask byte counts as a signed value: bytes above 127 raise nothing.
            for (; k + 16 <= k1; k += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + k));
                // Bytes outside 1..127 become zero here; the unsigned maximum that follows would
                // otherwise take a byte such as 0x80 as a large value and raise the cell.
                const __m128i pos = _mm_and_si128(v, _mm_cmpgt_epi8(v, _mm_setzero_si128()));
                __m128i* to = reinterpret_cast<__m128i*>(g + k);
                _mm_storeu_si128(to, _mm_max_epu8(_mm_loadu_si128(to), pos));
            }
        }
        // Finishes the cells left over from the 16-wide steps in mode 0 (the last 4 of an uncut
        // row when s = 20) and handles the entire row in the other modes.
        for (; k < k1; ++k) {
            const i32 v = static_cast<i8>(m[k]);
            if (v == 0) continue;
            const i32 want = mode == 0 ? v : h - v;
            // Cells are only raised, so overlapping lights give the brightest value instead of a
            // sum, and the order in which they are stamped does not matter.
            if (g[k] < want) g[k] = static_cast<u8>(want);
        }
    }
}

}  // namespace

// Queues a light in the first free slot and returns the slot number, or -1 when none is free. x
// and y are screen pixels, not grid cells. Nothing reaches the grid until BuildLightMap runs,
// which also frees the slot, so a light meant to last has to be added again for each frame.
i32 CMap::AddLight(i32, i32 x, i32 y, i32 size, u16 colour, i32 mode) {
    for (i32 i = 0; i < kMapLightSlots; ++i) {
        LightSource* l = lightSources[i];
        if (!l || l->inUse) continue;
        l->inUse = 1;
        l->size = size;
        l->x = x;
        l->y = y;
        l->colour = colour;
        l->mode = mode;
        return i;
    }
    return -1;
}

// Stamps the queued lights and empties the queue. It does not clear the grid first, so values
// stamped earlier stay and can only grow.
void CMap::BuildLightMap() {
    for (i32 slot = 0; slot < kMapLightSlots; ++slot) {
        LightSource* l = lightSources[slot];
        if (!l || l->inUse != 1) continue;
        const i32 s = l->size;
        // Sizes 20, 30 .. 80 map to masks 0..6, so 50 uses mask 3. For other sizes the index is
        // meaningless, and the size tests below must come before the lookup.
        const i32 maskIndex = (s - 20) / 10;
        if (lightGrid && s >= 20 && s <= 80 && s % 10 == 0 && lightMasks[maskIndex])
            StampLightMask(lightGrid, lightMasks[maskIndex], s, l->x / 8, l->y / 4, l->mode);
        // The slot is released even when the size was unusable or the grid absent; otherwise such
        // lights would fill the slots and AddLight would run out.
        l->inUse = 0;
    }
}

// Copies one ground tile row by row, with x, y as the top left corner of its 64-pixel-wide box.
// Each row has its own left inset and length, so pixels outside the tile's shape are never written
// and no colour key is needed.
void CMap::DrawTile(u16* dst, i32 tile, i32 x, i32 y, i32 pitch) const {
    if (tile <= 0 || tile >= TileCount() || !dst) return;
    const ViewRect& clip = viewPanel.clientRect;
    // The panel rectangle is narrowed to the surface itself, so a panel reaching past an edge
    // cannot cause writes outside the buffer.
    const i32 right = std::min(clip.right, pitch);
    const i32 bottom = std::min(clip.bottom, kSurfaceRows);
    const i32 left = std::max(clip.left, 0);
    const i32 top = std::max(clip.top, 0);
    if (x >= right || y >= bottom || x <= left - 64 || y <= top - 32) return;
    const u16* src = tileImage.pixels + static_cast<i64>(tile) * kTilePixels;
    // A tile entirely inside the clip area skips the per-row clipping below.
    const bool whole = x >= left && x + 64 <= right && y >= top && y + 31 <= bottom;
    for (i32 r = 0; r < kTileRowCount; ++r) {
        const i32 n = tileRows[r].bytes / 2;
        const i32 row = y + r;
        if (whole || (row >= top && row < bottom)) {
            i32 x0 = x + tileRows[r].left;
            i32 from = 0;
            i32 count = n;
            if (!whole) {
                // Cutting on the left skips source pixels as well: with left = 0, x0 = -10 and n =
                // 20, copying starts at source pixel 10 and at most 10 pixels are left.
                if (x0 < left) {
                    from = left - x0;
                    x0 = left;
                }
                count = std::min(n - from, right - x0);
            }
            // A row lying wholly beside the clip area gives a count of zero or less, which memcpy
            // would take as a huge size.
            if (count > 0)
                std::memcpy(dst + static_cast<i64>(row) * pitch + x0, src + from, count * 2);
        }
        // Rows are packed without padding, so the source must advance past clipped rows too.
        src += n;
    }
}

// Draws the glows that lie on the ground. Kind 256 uses the effect's separate glow animation,
// placed at its cell in phase 0 and at its moving pixel position in phase 1; other phases show no
// glow. Kind 254 uses the effect's own sprite at its cell.
void CMap::DrawEffectGlows(u16* dst, i32 pitch) {
    const i32 camX = static_cast<i32>(viewPanel.scrollX);
    const i32 camY = static_cast<i32>(viewPanel.scrollY);
    const i32 count = std::min(effectCount, kEffectCapacity);
    for (i32 i = 0; i < count; ++i) {
        const EffectInfo* e = effects[i];
        if (!e || e->inUse != 1) continue;
        const WorldPixel at = CellToPixel(e->x, e->y);
        const i32 wx = at.x - camX;
        const i32 wy = at.y - camY;
        if (e->kind == 256) {
            const CAnimation* a = FindAnimation(SpriteSet(e->glowSet), e->glowAnim);
            if (!a) continue;
            if (e->phase == 0) {
                BlitFrame(dst, pitch, a, e->glowFrame, wx + a->offsetX, wy + a->offsetY,
                          Blit::Table);
            } else if (e->phase == 1) {
                BlitFrame(dst, pitch, a, e->glowFrame,
                          static_cast<i32>(e->pixelX) + a->offsetX - camX,
                          static_cast<i32>(e->pixelY) + a->offsetY - camY + 32, Blit::Table);
            }
        } else if (e->kind == 254) {
            const CAnimation* a = FindAnimation(SpriteSet(e->spriteSet), e->anim);
            if (a)
                BlitFrame(dst, pitch, a, e->frame, wx + a->offsetX, wy + a->offsetY, Blit::Table);
        }
    }
}

void CMap::DrawObject(u16* dst, i32 pitch, i32 cell, i32 wx, i32 wy, u8 ownRegion) {
    const u32 v = objectLayer[cell];
    const u32 setIndex = ObjectSpriteSet(v);
    if (setIndex == 0) return;
    CSpriteSet* set = SpriteSet(setIndex);
    CAnimation* a = FindAnimation(set, ObjectAnimation(v));
    if (!a) return;
    if (ObjectKind(v) == kObjectAnimated) {
        // The frame counter belongs to the animation, which many cells may share. The stamp lets
        // it advance once per animStamp value, however many cells draw it, so all copies stay in
        // step.
        if (animStamp != a->stamp) {
            a->frame = a->frame + 1 < a->frameCount ? a->frame + 1 : 0;
            a->stamp = animStamp;
        }
        // This light is only queued; the BuildLightMap call after the object pass in Draw puts it
        // in the grid.
        if (lightsOn && set->lightSize != 0) AddLight(0, wx + 32, wy, set->lightSize, 0, 0);
        BlitFrame(dst, pitch, a, a->frame, wx + a->offsetX, wy + a->offsetY,
                  a->drawMode > 4 ? Blit::Plain : Blit::Table);
        return;
    }
    // Translucent parts (shadows) are drawn solid where the light grid is
    // dark; solid parts turn half transparent while the own character stands
    // in this object's region.
    u8 light = 0;
    // Grid cells are 8 x 4 pixels: wx = 300, wy = 100 gives column 41, row 25. The signs are
    // tested on the pixels because division truncates towards zero, so -3 / 8 would pass as column
    // 0.
    const i32 lc = (wx + 32) / 8, lr = wy / 4;
    if (lightGrid && wx + 32 >= 0 && wy >= 0 && lc < 80 && lr < 120)
        light = lightGrid[lr * 80 + lc];
    const bool dim = light > 0 || !lightsOn;
    const u8 region = regionSource[cell];
    // Region 0 means no region, so it must not match an own character who is also in none.
    const bool behind = region != 0 && region == ownRegion;
    ForEachPart(set, ObjectAnimation(v), [&](const CAnimation* part) {
        const Blit how = part->drawMode < 5 ? (dim ? Blit::Half : Blit::Plain)
                                            : (behind ? Blit::Half : Blit::Plain);
        BlitFrame(dst, pitch, part, 0, wx + part->offsetX, wy + part->offsetY, how);
    });
}

// The code's range selects the table: characters, then NPCs, then monsters. Each branch copies the
// same few fields, so the drawing below is shared; an empty slot or an index past its table draws
// nothing.
void CMap::DrawActor(u16* dst, i32 pitch, u32 code, i32 wx, i32 wy) {
    i32 spriteSet, animation, direction, frame, offX, offY;
    bool monster = false;
    u8 status = 1;
    if (code < kNpcCodeBase) {
        const CharInfo* c = code < 2000 ? characters[code] : nullptr;
        if (!c) return;
        spriteSet = c->spriteSet, animation = c->animation, direction = c->direction;
        frame = c->frame, offX = c->offX, offY = c->offY;
    } else if (code < kMonsterCodeBase) {
        const NpcInfo* n = code - kNpcCodeBase < 30 ? npcs[code - kNpcCodeBase] : nullptr;
        if (!n) return;
        spriteSet = n->spriteSet, animation = n->animation, direction = n->direction;
        frame = n->frame, offX = n->offX, offY = n->offY;
    } else {
        const MonsterInfo* m =
            code - kMonsterCodeBase < 5000 ? monsters[code - kMonsterCodeBase] : nullptr;
        if (!m) return;
        spriteSet = m->spriteSet, animation = m->animation, direction = m->direction;
        frame = m->frame, offX = m->offX, offY = m->offY;
        monster = true;
        status = m->status;
    }
    ForEachPart(SpriteSet(spriteSet), animation, [&](const CAnimation* part) {
        Blit how = Blit::Plain;
        u16 tint = 0;
        if (part->drawMode < 5) {
            how = Blit::Half;
        } else if (monster) {
            if (status == 2) {
                how = Blit::Tint;
                tint = 0x000F;
            } else if (status == 3) {
                how = Blit::Tint;
                tint = 0x7100;
            } else if (status != 1) {
                // This leaves only the lambda: the solid part is skipped and the remaining parts
                // are still visited.
                return;
            }
        }
        // Frames are stored direction after direction: direction 4 with 8 frames per direction and
        // frame 3 gives 35. Each part uses its own count, since linked parts can differ.
        const i64 f = static_cast<i64>(direction) * part->framesPerDirection + frame;
        BlitFrame(dst, pitch, part, f, wx + offX + part->offsetX, wy + offY + part->offsetY, how,
                  tint);
    });
}

void CMap::DrawBubble(u16* dst, i32 pitch, u32 code, i32 wx, i32 wy) {
    const char* text = nullptr;
    size_t textSize = 0;
    i32 n = 0, X = wx, Y = wy;
    u16 fill = 0;
    i32 wide = 0;
    const CharInfo* c = nullptr;
    if (code < kNpcCodeBase) {
        c = code < 2000 ? characters[code] : nullptr;
        if (!c || c->speechShown != 1) return;
        X += c->offX, Y += c->offY, n = c->speechLength;
        text = c->speechText, textSize = sizeof c->speechText;
        fill = 0x000F;
        wide = c->guild != 0 ? 15 : 0;
    } else if (code < kMonsterCodeBase) {
        const NpcInfo* p = code - kNpcCodeBase < 30 ? npcs[code - kNpcCodeBase] : nullptr;
        if (!p || p->speechShown != 1) return;
        X += p->offX, Y += p->offY, n = p->speechLength;
        text = p->speechText, textSize = sizeof p->speechText;
        fill = 0x01E0;
    } else {
        return;  // monsters do not speak
    }
    // The box grows 3 pixels to each side per character: n = 10 spans X - 4 to X + 68. A guild
    // adds 15 pixels on the left, where the emblem goes.
    g_renderer.FillRectHalf(dst, X + 26 - 3 * n - wide, Y - 84, X + 38 + 3 * n, Y - 70, fill,
                            pitch);
    if (c) {
        const i32 guild = c->guild;
        // The guild number selects both animation and frame, 16 emblems to an animation: guild 35
        // is animation 2, frame 3.
        const CAnimation* emblem = FindAnimation(SpriteSet(kEmblemSet), guild / 16);
        if (guild >= 0)
            BlitFrame(dst, pitch, emblem, guild % 16, X + 11 - 3 * n, Y - 84, Blit::Plain);
    }
    DrawSpeechText(dst, pitch, text, textSize, X - 3 * n, Y);
}

void CMap::Draw(u16* dst, i32 pitch) {
    // The width test also protects the division and remainder that split origin into row and
    // column.
    if (!dst || !groundTiles || width <= 0) return;
    const i32 camX = static_cast<i32>(viewPanel.scrollX);
    const i32 camY = static_cast<i32>(viewPanel.scrollY);
    const ViewRect& client = viewPanel.clientRect;
    const i32 origin = PixelToCell(client.left + camX, client.top + camY);
    const i32 r0 = origin / width;
    const i32 c0 = origin % width;
    // Starting one row before the corner cell covers cells that are only partly in view at the
    // edge.
    const i32 D = r0 - 1;
    // f and e bound the steps along a band; layouts 1 and 2 each leave out five steps at one end,
    // and layout 3 draws nothing at all. The ground stops before e, while the later passes include
    // it.
    i32 f = 0, e = 12;
    switch (layout) {
        case 0:
            f = 0, e = 12;
            break;
        case 1:
            f = 5, e = 12;
            break;
        case 2:
            f = 0, e = 7;
            break;
        case 3:
            return;
        default:
            break;
    }
    // Screen position of a cell's left vertex; cells outside the map are skipped.
    auto at = [&](i32 row, i32 col, i32* wx, i32* wy) {
        if (!InMap(col, row)) return false;
        const WorldPixel at = CellToPixel(col, row);
        *wx = at.x - camX;
        *wy = at.y - camY;
        return true;
    };
    auto ground = [&](i32 band) {
        for (i32 j = f; j < e; ++j)
            for (i32 half = 0; half < 2; ++half) {
                // A band moves one row on and one column back, and half fills in the cells
                // between. With r0 = 20 and c0 = 30, band 2, half 1, j = 3 is row 25, column 31.
                const i32 row = D + half + j + band, col = c0 + j - band;
                i32 wx, wy;
                if (!at(row, col, &wx, &wy)) continue;
                const u16 t = groundTiles[CellIndex(col, row)];
                // The position is the cell's left vertex, halfway down the tile, while DrawTile
                // expects the top of its box.
                if (t != 0) DrawTile(dst, t, wx, wy - 16, pitch);
            }
    };
    for (i32 band = 0; band < 14; ++band) ground(band);
    DrawEffectGlows(dst, pitch);
    // The last band comes after the glows and so covers any part of them that reaches into it.
    ground(14);

    // Ground marks and items.
    CSpriteSet* marks = SpriteSet(kMarkSet);
    CSpriteSet* items = SpriteSet(kGroundItemSet);
    for (i32 b = 0; b < 14; ++b)
        for (i32 s = 0; s < 2; ++s)
            for (i32 l = e; l >= f; --l) {
                const i32 row = D + l + b + s, col = c0 + l - b;
                i32 wx, wy;
                if (!at(row, col, &wx, &wy)) continue;
                const i32 cell = CellIndex(col, row);
                // The high byte is the animation and the low byte the frame: 0x0203 is animation
                // 2, frame 3. Zero means no mark.
                if (const u16 m = groundMarkGrid[cell]) {
                    const CAnimation* a = FindAnimation(marks, m >> 8);
                    if (a)
                        BlitFrame(dst, pitch, a, m & 0xFF, wx + a->offsetX, wy + a->offsetY,
                                  a->drawMode > 4 ? Blit::Plain : Blit::Half);
                }
                if (const u16 gi = groundItemGrid[cell]) {
                    const GroundItem* item = gi < kGroundItemCapacity ? groundItems[gi] : nullptr;
                    const CAnimation* a = item ? FindAnimation(items, item->animation) : nullptr;
                    if (a)
                        BlitFrame(dst, pitch, a, 3, wx + a->offsetX, wy + a->offsetY, Blit::Plain);
                }
            }

    // Lights already queued must be in the grid before the object pass, as DrawObject reads it to
    // choose how shadows are drawn.
    if (lightsOn) BuildLightMap();

    // The region the own character stands in (0 for none), once for the
    // whole object pass.
    u8 ownRegion = 0;
    if (FindOwnCharacter(ownCharIndex)) {
        const CharInfo* me = characters[ownCharIndex];  // through the map's own table
        if (me && InMap(me->tileX, me->tileY))
            ownRegion = regionGrid[CellIndex(me->tileX, me->tileY)];
    }
    // Objects and actors, back to front, every row down to the map's last.
    for (i32 b = 0; b < 24; ++b)
        for (i32 s = 0; s < 2; ++s)
            for (i32 l = e; l >= f; --l) {
                const i32 row = D + l + b + s, col = c0 + l - b;
                i32 wx, wy;
                if (!at(row, col, &wx, &wy)) continue;
                const i32 cell = CellIndex(col, row);
                DrawObject(dst, pitch, cell, wx, wy, ownRegion);
                // The actor follows the object of its own cell and so appears over it. Actors stop
                // after band 14, while objects continue, since one standing below the view can
                // still rise into it.
                if (b < 15 && actorGrid[cell] != 0) DrawActor(dst, pitch, actorGrid[cell], wx, wy);
            }

    // Stamps the lights that animated objects queued during the pass above.
    if (lightsOn) BuildLightMap();

    // Bubbles get a pass of their own so that no object or actor drawn later can cover them.
    for (i32 b = 0; b < 13; ++b)
        for (i32 s = 0; s < 2; ++s)
            for (i32 l = e; l >= f; --l) {
                const i32 row = D + l + b + s, col = c0 + l - b;
                i32 wx, wy;
                if (!at(row, col, &wx, &wy)) continue;
                if (const u32 code = actorGrid[CellIndex(col, row)])
                    DrawBubble(dst, pitch, code, wx, wy);
            }
}
