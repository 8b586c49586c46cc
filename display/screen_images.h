// The six screen images built at start: backdrops, colour sheets and the
// scratch images.
#pragma once
#include "display/sprite.h"

extern CSprite g_backdrop;
extern CSprite g_cellColorImage;
extern CSprite g_creationBackdrop;
extern CSprite g_colorBar;
extern CSprite g_guildColorImage;
extern CSprite g_savedFrame;

// Copies a 640x480 image into the work surface row by row; a smaller or
// empty image leaves the rest as it was.
void CopyImageToWorkSurface(const CSprite& image);
