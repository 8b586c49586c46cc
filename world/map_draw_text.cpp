// The text of the speech bubbles.
#include <cstring>

#include "world/map.h"

void CMap::DrawSpeechText(u16* dst, i32 pitch, const char* text, size_t size, i32 x, i32 y) {
    // The record's text is copied bounded, so an unterminated one ends here.
    char line[256];
    const size_t n = size < sizeof line - 1 ? size : sizeof line - 1;
    std::memcpy(line, text, n);
    line[n] = 0;
    g_font.DrawJohabText(dst, x + 33, y - 82, line, 0x0000, pitch);
    g_font.DrawJohabText(dst, x + 32, y - 82, line, 0xFFFF, pitch);
}
