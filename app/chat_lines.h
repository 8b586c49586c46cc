// The chat window's five lines, filled by the dispatcher and the receive
// thread, drawn by the frame composition.
#pragma once
#include "platform/types.h"

struct ChatLine {
    char text[100];  // Johab
    u8 kind;
};
extern ChatLine g_chatLines[5];
extern u8 g_chatLineIndex;
extern u8 g_chatLineTop;

// Empties the lines and resets their index and top.
void ClearChatLines();
