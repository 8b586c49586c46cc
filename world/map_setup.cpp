/*
 * Forwards the start-up steps to g_map and keeps its view panel's scroll position on the own
 * character. PlaceCameraOnOwnCharacter centres on the bare tile, while UpdateCamera also follows
 * the offset within the tile and the panel layout. Both leave the camera alone when no own
 * character is found.
 */
#include "world/map_setup.h"

#include "core/game_clock.h"
#include "core/install_settings.h"
#include "core/tables.h"
#include "display/display_setup.h"
#include "world/actors.h"
#include "world/map.h"

float& g_cameraX = g_map.viewPanel.scrollX;
float& g_cameraY = g_map.viewPanel.scrollY;

void SetupMapViewport() {
    g_map.SetViewport(g_hwnd, 1, 0, 0, 640, 480);
}

void LoadGroundTiles() {
    g_map.LoadTiles(InstallFile("\\tile\\tile.ltf"));
}

void FillMapPointerTables() {
    g_map.FillPointerTables();
    g_map.BuildRegionMap();
}

void UpdateCamera(u8 panelLayout) {
    g_map.layout = panelLayout;
    // The camera follows the map's own index, which the world entry sets to
    // the own character's.
    const CharInfo* me = FindOwnCharacter(g_map.ownCharIndex);
    if (!me) return;
    const WorldPixel at = g_map.CellToPixel(me->tileX, me->tileY);
    // The tile's pixel position lands at x 288 on the screen. Layout 1 moves it to 448 and layout
    // 2 to 128; layouts 0 and 3 keep 288.
    float cx = static_cast<float>(at.x + me->offX - 288);
    const float cy = static_cast<float>(at.y + me->offY - 208);
    if (panelLayout == 1) cx -= 160;
    if (panelLayout == 2) cx += 160;
    g_cameraX = cx;
    g_cameraY = cy;
}

void AdvanceMapAnimationTime(i32 stamp100) {
    if (ClockDiff(stamp100, g_map.animStamp) > 0) g_map.animStamp = stamp100;
}

void SetMapPixelDepth(u8 depth) {
    g_map.pixelDepth = depth;
}

void PlaceCameraOnOwnCharacter() {
    const CharInfo* me = FindOwnCharacter(g_map.ownCharIndex);
    if (!me) return;
    const WorldPixel at = g_map.CellToPixel(me->tileX, me->tileY);
    g_cameraX = static_cast<float>(at.x - 320);
    g_cameraY = static_cast<float>(at.y - 240);
}
