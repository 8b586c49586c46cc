#include "core/chat_lines.h"

#include <cstring>

#include "core/player.h"

i32 g_chatTime = 0;

namespace {

void Append(char (&lines)[kChatLineCount][kChatLineSize], u8 (&kinds)[kChatLineCount],
            const char* text, size_t length, u8 kind) {
    for (int i = 0; i + 1 < kChatLineCount; ++i) {
        std::memcpy(lines[i], lines[i + 1], kChatLineSize);
        kinds[i] = kinds[i + 1];
    }
    char* last = lines[kChatLineCount - 1];
    std::memset(last, 0, kChatLineSize);
    if (length > kChatLineSize - 1) length = kChatLineSize - 1;
    if (text && length > 0) std::memcpy(last, text, length);
    kinds[kChatLineCount - 1] = kind;
}

}  // namespace

void AppendChatLine(const char* text, size_t length, u8 kind) {
    Append(g_chatLines, g_chatKinds, text, length, kind);
}

void AppendWhisperLine(const char* text, size_t length, u8 kind) {
    Append(g_whisperLines, g_whisperKinds, text, length, kind);
}
