// The map object's set-up steps that start-up runs, and the camera.
#pragma once
#include "platform/types.h"

// The camera: the view panel's scroll position, world pixels of the view's
// top-left corner. Drawing takes each as an integer (truncated toward zero).
extern float& g_cameraX;
extern float& g_cameraY;

// The view panel over the whole screen (0, 0, 640, 480), style 1.
void SetupMapViewport();
// tile\tile.ltf into the map's ground tiles.
void LoadGroundTiles();
// The map's pointer tables to the actor, item, effect and light tables, then the region map.
void FillMapPointerTables();
// The camera on the own character; `panelLayout` (0 none, 1 left, 2 right,
// 3 both) becomes the map's layout and shifts the camera by 160 pixels.
void UpdateCamera(u8 panelLayout);
// The clock's 100-ms stamp as the map's animation time, when it is later.
void AdvanceMapAnimationTime(i32 stamp100);
// Hands the display's detected format to the map.
void SetMapPixelDepth(u8 depth);
// The camera on the own character when the world is entered.
void PlaceCameraOnOwnCharacter();
