// TEMPORARY: declarations of pieces being built on other branches, so that
// the start-up compiles before they land. Removed when they are merged.
#pragma once
#include "platform/types.h"

// The font (the map's view panel owns it).
void LoadFonts();


// Drawing used by the modal box.
void PendingBlendRectBlack(int x1, int y1, int x2, int y2);
void PendingBevel(int x1, int y1, int x2, int y2, int thickness);
void PendingText(int x, int y, const char* text, u16 colour);

// Random generator.
void SeedRandom(u32 seed);
int RandomBelow(int n);
