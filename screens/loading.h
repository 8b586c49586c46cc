// The loading-screen thread's hand-off with game initialisation.
#pragma once
#include <atomic>

#include "core/game_state.h"  // g_loadProgress
#include "platform/types.h"

extern std::atomic<u8> g_loadingScreen;  // 1 while the thread shall run
extern std::atomic<u8> g_loadingState;   // 2 once the thread has ended

// The thread procedure, started by game initialisation.
void LoadingScreenThread();
