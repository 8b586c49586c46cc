/*
 * Empty bodies that satisfy the linker; RandomBelow returns 0 for every bound.
 */
#include "app/pending.h"

void LoadFonts() {}
void PendingBlendRectBlack(int, int, int, int) {}
void PendingBevel(int, int, int, int, int) {}
void PendingText(int, int, const char*, u16) {}
void SeedRandom(u32) {}
int RandomBelow(int) {
    return 0;
}
