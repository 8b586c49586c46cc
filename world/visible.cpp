/*
 * Rebuilds what surrounds the own character from the actor tables: grid cells are cleared first,
 * then characters, monsters and NPCs write their codes, and ground items come last. Characters and
 * monsters outside the window are switched off in the same pass that lists the others. The camera
 * must already be set, since light positions are taken relative to it.
 */
#include "world/visible.h"

#include <algorithm>
#include <cstring>

#include "core/interface_state.h"
#include "core/tables.h"
#include "display/light.h"
#include "world/actors.h"
#include "world/map.h"

u16 g_visibleChars[kVisibleCharCapacity];
i32 g_visibleCharCount = 0;
u16 g_visibleMonsters[kVisibleMonsterCapacity];
i32 g_visibleMonsterCount = 0;

namespace {

constexpr i32 kCharLightSize = 60;
constexpr i32 kNpcLightSize = 80;

// The actor no longer in view: not stepped nor drawn, its command dropped.
template <typename Actor>
void SwitchOff(Actor& a) {
    // The loops below skip whatever is not active, so an actor switched off here stays out of the
    // lists and the grid until active is set to 1 again.
    a.active = 0;
    a.state = 255;
    a.pending = 255;
}

}  // namespace

CellWindow WindowAround(i32 x, i32 y, i32 reach, i32 width, i32 height) {
    CellWindow w;
    // Both ends are inclusive. With reach 15 and width 200, x = 10 gives 0 to 25 and x = 195 gives
    // 180 to 199.
    w.x0 = x > reach - 1 ? x - reach : 0;
    w.y0 = y > reach - 1 ? y - reach : 0;
    w.x1 = std::min(x + reach, width - 1);
    w.y1 = std::min(y + reach, height - 1);
    return w;
}

void BuildVisibleSet() {
    CMap& map = g_map;
    const CharInfo* found = FindOwnCharacter(map.ownCharIndex);
    // Without an own character the lists and grids keep their previous contents.
    if (!map.actorGrid || !found) return;
    const CharInfo& me = *found;
    const CellWindow actors = WindowAround(me.tileX, me.tileY, kActorReach, map.width, map.height);

    for (i32 y = actors.y0; y <= actors.y1; ++y)
        for (i32 x = actors.x0; x <= actors.x1; ++x) {
            const i32 cell = map.CellIndex(x, y);
            map.actorGrid[cell] = 0;
            map.groundItemGrid[cell] = 0;
        }

    const bool lights = g_lightMode != 0;
    const i32 camX = static_cast<i32>(map.viewPanel.scrollX);
    const i32 camY = static_cast<i32>(map.viewPanel.scrollY);
    auto light = [&](i32 owner, i32 tileX, i32 tileY, i32 offX, i32 offY, i32 size) {
        const WorldPixel at = map.CellToPixel(tileX, tileY);
        const i32 sx = at.x + offX - camX + 32;
        const i32 sy = at.y + offY - camY;
        AddLightSource(owner, sx, sy, size, 0, 0);
    };

    // Characters and NPCs share one run of light owner numbers: after three lit characters the
    // first NPC gets 4. Monsters add no light.
    i32 owner = 1;
    g_visibleCharCount = 0;
    std::memset(g_visibleChars, 0, sizeof g_visibleChars);
    // Index 0 is skipped because a code of 0 means an empty cell.
    for (i32 i = 1; i < g_characterCapacity; ++i) {
        CharInfo& c = g_characters[i];
        if (c.active != 1) continue;
        if (!actors.Contains(c.tileX, c.tileY)) {
            SwitchOff(c);
            continue;
        }
        if (lights) light(owner++, c.tileX, c.tileY, c.offX, c.offY, kCharLightSize);
        // A cell holds one code, so the later writer wins: the higher index among characters, then
        // monsters over characters, and NPCs over both. The visible lists still keep actors that
        // share a cell.
        map.actorGrid[map.CellIndex(c.tileX, c.tileY)] = static_cast<u32>(i);
        if (g_visibleCharCount < kVisibleCharCapacity)
            g_visibleChars[g_visibleCharCount++] = static_cast<u16>(i);
    }

    g_visibleMonsterCount = 0;
    std::memset(g_visibleMonsters, 0, sizeof g_visibleMonsters);
    for (i32 i = 1; i < g_monsterCapacity; ++i) {
        MonsterInfo& m = g_monsters[i];
        if (m.active != 1) continue;
        if (!actors.Contains(m.tileX, m.tileY)) {
            SwitchOff(m);
            continue;
        }
        map.actorGrid[map.CellIndex(m.tileX, m.tileY)] = kMonsterCodeBase + static_cast<u32>(i);
        if (g_visibleMonsterCount < kVisibleMonsterCapacity)
            g_visibleMonsters[g_visibleMonsterCount++] = static_cast<u16>(i);
    }

    // NPCs stay in the grid wherever they stand on the map.
    for (i32 i = 1; i < kNpcCapacity; ++i) {
        const NpcInfo& n = g_npcs[i];
        if (n.active != 1) continue;
        if (lights) light(owner++, n.tileX, n.tileY, n.offX, n.offY, kNpcLightSize);
        // NPCs are not filtered by the window, so this check keeps a position off the map from
        // writing outside the grid.
        if (map.InMap(n.tileX, n.tileY))
            map.actorGrid[map.CellIndex(n.tileX, n.tileY)] = kNpcCodeBase + static_cast<u32>(i);
    }

    // Items lying on the ground (not those still falling) near the player
    // enter the grid; those left behind below the window are forgotten.
    const CellWindow items =
        WindowAround(me.tileX, me.tileY, kGroundItemReach, map.width, map.height);
    for (i32 i = 0; i < kGroundItemCapacity; ++i) {
        GroundItem& g = g_groundItems[i];
        if (g.used != 1 || g.tileX < items.x0 || g.tileX > items.x1 || g.tileY < items.y0) continue;
        // Items beyond the left, right or top edge were skipped above and keep their records. With
        // the player at row 100 of a tall map, an item at row 131 is cleared and one at row 69 is
        // kept.
        if (g.tileY > items.y1) {
            g.Clear();
        } else {
            map.groundItemGrid[map.CellIndex(g.tileX, g.tileY)] = static_cast<u16>(i);
        }
    }
}
