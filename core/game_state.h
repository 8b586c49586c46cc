// State shared across the layers of the program: the play phase, the
// in-world flag, the combat lock and the system message line.
#pragma once
#include <atomic>

#include "platform/types.h"

// 0 return to character selection, 1 in the world, 2 quit. Written by the
// receive thread too.
extern std::atomic<u8> g_playPhase;
// 1 while the player is in the world; the receive thread reads it.
extern std::atomic<u8> g_inWorld;
// The loading screen's progress, 0..100, raised while start-up loads.
extern std::atomic<float> g_loadProgress;

// The highest character index the server has named so far.
extern i32 g_highestCharIndex;

struct SystemMessage {
    char text[256];  // Wansung
    u8 shown;
    i32 time;
};
extern SystemMessage g_systemMessage;

// Shows `text` (Wansung) as the system message for 10 seconds from now.
void ShowSystemMessage(const char* text);
