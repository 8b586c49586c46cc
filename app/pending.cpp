#include "app/pending.h"

CHangulInput g_hangulInput;
int JohabToWansung(const char* src, char* dst) {
    int n = 0;
    while ((dst[n] = src[n])) ++n;
    return n;
}
int LoadCodeTable() {
    return 1;
}
int LoadNotice() {
    return 0;
}
void LoadGuildNames() {}
void BuildInverseTable() {}
void LoadFonts() {}
void PendingBlendRectBlack(int, int, int, int) {}
void PendingBevel(int, int, int, int, int) {}
void PendingText(int, int, const char*, u16) {}
void SeedRandom(u32) {}
int RandomBelow(int) {
    return 0;
}
