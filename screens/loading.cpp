#include "screens/loading.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "core/game_clock.h"
#include "display/display_setup.h"
#include "display/fade.h"
#include "display/screen_images.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "ui/modal.h"
#include "world/view_panel.h"

std::atomic<u8> g_loadingScreen{0};
std::atomic<u8> g_loadingState{0};

namespace {

constexpr u16 kWhite = 0xFFFF;
// How long game initialisation sleeps between two looks at the thread's end.
constexpr u32 kWaitStep = 5;
// The first ms after a fade's last step at which it steps again.
constexpr i32 kFadeStepAfter = kFadeStepMs + 1;

std::thread g_loadingThread;
// Counts the thread's turns (and its end), so that the waiting side can tell
// when a turn has begun after its own sleep.
std::atomic<u32> g_loadingTurns{0};

void CountTurn() {
    g_loadingTurns.fetch_add(1, std::memory_order_release);
    g_loadingTurns.notify_all();
}

bool Ended() {
    return g_loadingState.load(std::memory_order_acquire) == 2;
}

// Waits until a whole turn of the thread has run after this call began (a
// turn that had already begun may have read the clock before the caller's
// sleep), or until the thread has ended.
void AwaitFreshTurn() {
    const u32 seen = g_loadingTurns.load(std::memory_order_acquire);
    for (;;) {
        if (Ended()) return;
        const u32 now = g_loadingTurns.load(std::memory_order_acquire);
        if (now - seen >= 2) return;
        g_loadingTurns.wait(now, std::memory_order_acquire);
    }
}

// Asks the thread to end and waits until it has.
void EndThreadNow() {
    g_loadingScreen.store(0, std::memory_order_release);
    while (!Ended()) AwaitFreshTurn();
    if (g_loadingThread.joinable()) g_loadingThread.join();
}

bool IsInput(const plat::Message& m) {
    return (m.message >= plat::kMsgKeyDown && m.message <= plat::kMsgSysKeyUp) ||
           (m.message >= plat::kMsgMouseMove && m.message <= plat::kMsgRButtonDblClk);
}

bool IsAltF4(const plat::Message& m) {
    return m.message == plat::kMsgSysKeyDown && m.wParam == plat::kVkF4 && (m.lParam & (1 << 29));
}

// Dispatches the messages at the head of the queue that are not input: the
// window's size, a close, the command Alt+F4 gives. Input, and whatever
// follows it, stays queued in its order for the login screen. Before a close
// is dispatched the thread is ended: the work surface goes with the window.
void DispatchWindowMessages() {
    plat::Message m;
    while (plat::PeekMessage(&m, false)) {
        if (m.message == plat::kMsgQuit || (IsInput(m) && !IsAltF4(m))) return;
        if (m.message == plat::kMsgClose) EndThreadNow();
        if (plat::GetMessage(&m) <= 0) return;
        if (!plat::TranslateAccelerator(m)) plat::DispatchMessage(m);
    }
}

}  // namespace

void DrawLoadingBar(u16* dst, float progress, i32 pitch) {
    const i32 right = static_cast<i32>(4.0f * progress + 120.0f);
    g_renderer.FrameRect(dst, 119, 379, 521, 384, kWhite, pitch);
    g_renderer.FillRect(dst, 120, 380, right, 383, kWhite, pitch);
}

void LoadingScreenThread() {
    LockSurfaces();
    // The fade mode is left as game initialisation set it: it may already
    // have asked for the fade to black before this thread ran.
    while (g_loadingScreen.load(std::memory_order_acquire) == 1) {
        PumpOneMessage();  // this thread's own queue: always empty
        g_clock.Update();
        const i32 now = std::atomic_ref<i32>(g_clock.now).load(std::memory_order_relaxed);
        CopyImageToWorkSurface(g_backdrop);
        DrawLoadingBar(g_workPixels, g_loadProgress.load(std::memory_order_relaxed),
                       g_workPitchPixels);
        const i32 alpha = g_fadeAlpha.load(std::memory_order_relaxed);
        i32 untilStep = 0;
        switch (LoadingFadeFrame(now)) {
            case LoadingFade::kIdle:
                plat::Sleep(50);
                break;
            case LoadingFade::kEnded:
                g_loadingScreen.store(0, std::memory_order_relaxed);
                break;
            case LoadingFade::kFading:
                // Until the next step the picture stays as it is: wait for
                // the step, unless this turn made one (the next shows it).
                // A stamp ahead of the clock waits no longer than a step.
                if (g_fadeAlpha.load(std::memory_order_relaxed) == alpha)
                    untilStep = std::min(
                        kFadeStepAfter,
                        ClockDiff(g_fadeStamp.load(std::memory_order_relaxed) + kFadeStepAfter,
                                  now));
                break;
        }
        PresentWorkSurface();
        CountTurn();
        if (untilStep > 0) plat::Sleep(static_cast<u32>(untilStep));
    }
    g_loadingState.store(2, std::memory_order_release);
    CountTurn();
}

void StartLoadingScreen() {
    g_loadProgress.store(1.0f);
    SetFade(0, kFadeNone);
    g_loadingState.store(0, std::memory_order_relaxed);
    g_loadingScreen.store(1, std::memory_order_release);
    try {
        g_loadingThread = std::thread(LoadingScreenThread);
    } catch (...) {
        // Without the thread nobody would report its end.
        g_loadingScreen.store(0);
        g_loadingState.store(2, std::memory_order_release);
    }
}

void EndLoadingScreen() {
    SetFade(0, kFadeToBlack);
    for (;;) {
        DispatchWindowMessages();
        if (Ended()) break;
        plat::Sleep(kWaitStep);
        AwaitFreshTurn();
    }
    if (g_loadingThread.joinable()) g_loadingThread.join();
}

bool LoadingScreenRunning() {
    return g_loadingThread.joinable();
}

void StopLoadingScreen() {
    if (g_loadingThread.joinable()) EndThreadNow();
}
