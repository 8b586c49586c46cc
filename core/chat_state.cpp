/*
 * Holds the chat time and offset, and hands one line from a posting thread to the chat lines
 * through a locked buffer and a flag.
 */
#include "core/chat_state.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "core/player.h"

i32 g_chatTime = 0;
u16 g_chatOffsetX = 0;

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
    if (!g_hasPosted.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> lock(g_postedMutex);
    std::memcpy(g_chatLines[0], g_posted, kChatLineSize);
    // Cleared while the lock is held, so a post arriving during the copy sets the flag afterwards
    // and is not lost.
    g_hasPosted.store(false, std::memory_order_relaxed);
    return true;
}
