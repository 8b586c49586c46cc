// TEMPORARY: declarations of pieces being built on other branches, so that
// the start-up compiles before they land. Removed when they are merged.
#pragma once
#include "platform/types.h"

// Typed line.
class CHangulInput {
  public:
    char text[512] = {};
    i32 length = 0;
    i32 shift = 0;
    void OnKey(u8) {}
    void Commit() {}
    void Clear() {
        for (char& c : text) c = 0;
        length = 0;
    }
    char* GetText() { return text; }
};
extern CHangulInput g_hangulInput;

// Text conversion and text files.
int JohabToWansung(const char* src, char* dst);
int LoadCodeTable();
int LoadNotice();
void LoadGuildNames();
void BuildInverseTable();
void LoadFonts();


// Drawing used by the modal box.
void PendingBlendRectBlack(int x1, int y1, int x2, int y2);
void PendingBevel(int x1, int y1, int x2, int y2, int thickness);
void PendingText(int x, int y, const char* text, u16 colour);

// Random generator.
void SeedRandom(u32 seed);
int RandomBelow(int n);
