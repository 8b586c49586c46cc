/*
 * Keeps the chat lines in static storage and empties them on request.
 */
#include "app/chat_lines.h"

#include <cstring>

ChatLine g_chatLines[5];
u8 g_chatLineIndex = 0;
u8 g_chatLineTop = 0;

void ClearChatLines() {
    std::memset(g_chatLines, 0, sizeof g_chatLines);
    g_chatLineIndex = 0;
    g_chatLineTop = 0;
}
