// Inside the platform layer: what the back-end-neutral window, display and
// dialog code asks of the back end, and the input entry points through which
// a back end hands events to the message queue. Not for game code.
#pragma once
#include <string>

#include "platform/dialog_paint.h"
#include "platform/display.h"
#include "platform/window.h"

namespace plat::internal {

class BackendOps {
  public:
    virtual ~BackendOps() = default;
    virtual bool CreateWindow(const char* titleCp949) = 0;
    virtual void DestroyWindow() = 0;
    // Shows the window and makes the 640x480 picture appear.
    virtual bool OpenDisplay(PixelFormat format) = 0;
    // Takes a copy of the 640x480 work surface (any thread).
    virtual SurfaceResult Present(const u16* pixels) = 0;
    virtual SurfaceResult Lock() { return SurfaceResult::Ok; }
    virtual void SetCursor(CursorKind kind) = 0;
    virtual int MessageBox(const std::string& textUtf8, const std::string& captionUtf8,
                           u32 flags) = 0;
    virtual bool ShellOpen(const char* file) = 0;
    // The modal dialog changed (opened, a text or bar changed, closed).
    virtual void ShowDialog(const DialogView&) {}
    // Called by the queue's owner before it looks at the queue: queue what is due.
    virtual void Pump() {}
    // Called when the owner would wait on an empty queue; true when it queued
    // something (the headless back end moves its virtual clock to the next
    // scripted event).
    virtual bool AdvanceIdle() { return false; }
    // The owner waits for the clock to reach `time`; true when the back end
    // moved the clock towards it (the headless back end to its next scripted
    // event or to `time`, whichever comes first) and queued what was due.
    virtual bool AdvanceUntil(u32 /*time*/) { return false; }
    // A peek found nothing, and the owner has not waited since its last
    // peek: a busy loop's turn (the headless back end lets one millisecond
    // of its virtual clock pass, so a loop that never waits still reaches
    // its scripted events).
    virtual void IdleTurn() {}
    virtual void Shutdown() = 0;
};

// The running back end, or null.
BackendOps* Ops();
// Back-end factories; null when the back end cannot start.
// `paceAfterScript`: the program's own run, whose virtual clock keeps pace
// with the real one once its input script is over (or when it has none).
BackendOps* StartHeadless(bool paceAfterScript);
BackendOps* StartSdl();

// Input entry points: any thread. Positions are logical 640x480 pixels and are
// clamped here.
void InputKey(int vk, bool down, bool repeat, bool altHeld, int scancode);
void InputMouseMove(int x, int y);
void InputMouseButton(int x, int y, bool right, bool down, bool doubleClick);
void InputClose();
// Minimised (false) or restored (true); only changes are posted, and only
// once the display is up.
void InputActive(bool active);
// The window lost the focus: buttons still down get their button-up, and
// the window counts as minimised.
void InputFocusLost();
void InputSetToggle(int vk, bool on);

// The window registry (the main window, dialogs and their controls).
WindowId NewWindow(WndProc proc, WindowId parent);
void RemoveWindow(WindowId window);
// Keys, buttons, moves and the user's close: what a modal dialog keeps from its owner.
bool IsInputMessage(u32 message);
// The calling thread owns the message queue from now on.
void SetQueueOwner();

// The innermost modal dialog, or 0.
WindowId OpenDialog();

// Window service state, reset by Init and Shutdown.
void ResetWindowService();
void ResetDisplayService();
// The main window is gone: no more locks or presents.
void CloseDisplay();
void ResetDialogService();
// Wakes threads blocked in a cross-thread SendMessage or GetMessage (Shutdown).
void WakeAll();
// Marks the display as up: later minimise/restore changes are posted.
void MarkDisplayUp();

// Waits for a message for the owner thread, handling sends from other threads,
// and takes it. False when the wait was given up (Shutdown).
bool TakeMessage(Message* out);

// Log shared by the back ends (headless.h's Log reads it).
void LogLine(const std::string& line);

}  // namespace plat::internal
