#include "world/map_setup.h"

i32 g_cameraX = 0;
i32 g_cameraY = 0;

// The map object, its tiles, pointer tables, projection and camera formula fill these.
void SetupMapViewport() {}
void LoadGroundTiles() {}
void FillMapPointerTables() {}
void UpdateCamera(u8) {}
void AdvanceMapAnimationTime(i32) {}
void SetMapPixelDepth(u8) {}
void PlaceCameraOnOwnCharacter() {}
