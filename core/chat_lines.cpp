/*
 * Scrolls new text into the chat or whisper window's lines and passes a single line between
 * threads. Both append functions share one helper; the posted line instead waits in its own
 * buffer, guarded by a mutex and announced by an atomic flag.
 */
#include "core/chat_lines.h"

#include <atomic>
#include <cstring>
#include <mutex>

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
    // Null or empty text still scrolls the window and leaves a blank last line.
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

namespace {

std::mutex g_postedMutex;
char g_posted[kChatLineSize];  // under g_postedMutex
std::atomic<bool> g_hasPosted{false};

}  // namespace

void PostChatLine0(const char* text) {
    std::lock_guard<std::mutex> lock(g_postedMutex);
    const size_t n = text ? strnlen(text, kChatLineSize - 1) : 0;
    std::memcpy(g_posted, text ? text : "", n);
    g_posted[n] = 0;
    g_hasPosted.store(true, std::memory_order_release);
}

bool TakePostedChatLine() {
    // Tested before locking, so a call with nothing posted never waits for the mutex.
    if (!g_hasPosted.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> lock(g_postedMutex);
    std::memcpy(g_chatLines[0], g_posted, kChatLineSize);
    g_hasPosted.store(false, std::memory_order_relaxed);
    return true;
}
