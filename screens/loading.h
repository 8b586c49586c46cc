// The loading screen: a thread of its own shows the title picture with a
// progress bar while game initialisation loads the data, then fades it to
// black and hands the screen back.
#pragma once
#include <atomic>

#include "core/game_state.h"  // g_loadProgress
#include "platform/types.h"

// 1 while the thread shall run. Set by game initialisation before the thread
// starts; cleared by the thread when its fade to black is complete, or by the
// window procedure on close.
extern std::atomic<u8> g_loadingScreen;
// 2 once the thread has ended (its last store, with release order: whoever
// reads 2 with acquire order may use the work surface again).
extern std::atomic<u8> g_loadingState;

// The bar's frame and fill, in white: the frame from (119, 379) to (521, 384),
// the fill columns 120 to right - 1 of rows 380 to 383, with right =
// 4 * progress + 120 truncated toward zero.
void DrawLoadingBar(u16* dst, float progress, i32 pitch);

// The thread procedure: draws, steps the fade and presents until
// g_loadingScreen is no longer 1, then sets g_loadingState to 2.
void LoadingScreenThread();

// Game initialisation's side of the hand-back.
// Sets the progress to 1, the fade to none, g_loadingScreen to 1 and
// g_loadingState to 0, and starts the thread. When no thread can be started
// the screen is reported ended at once.
void StartLoadingScreen();
// Starts the fade to black and waits, in short sleeps each after a turn of
// the thread (so the fade steps as the clock moves), until the thread has
// ended; then joins it. Meanwhile the window's own messages at the head of
// the queue are dispatched, input and what follows it left queued for the
// login screen; a close among them ends the thread at once, without the rest
// of the fade, before it takes the window.
void EndLoadingScreen();
// True while the thread has been started and not yet joined.
bool LoadingScreenRunning();
// Ends and joins the thread if it still runs (the way out of the program).
void StopLoadingScreen();
