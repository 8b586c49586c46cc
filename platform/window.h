// The main window, its message queue and the input state.
//
// Message numbers, virtual-key numbers and the packing of wParam/lParam keep
// the values the game's window procedure relies on: mouse positions are
// packed as x | y << 16 in logical 640x480 pixels; a key-down's lParam has
// bit 30 set when it is an auto-repeat.
#pragma once
#include <cstdint>

#include "platform/types.h"

namespace plat {

using WindowId = int;  // 0: no window
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;
using WndProc = LResult (*)(WindowId window, u32 message, WParam wParam, LParam lParam);

struct Message {
    WindowId window = 0;
    u32 message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
};

// Message numbers.
constexpr u32 kMsgNull = 0x0000;
constexpr u32 kMsgCreate = 0x0001;
constexpr u32 kMsgDestroy = 0x0002;
constexpr u32 kMsgSize = 0x0005;
constexpr u32 kMsgPaint = 0x000F;
constexpr u32 kMsgClose = 0x0010;
constexpr u32 kMsgQuit = 0x0012;
constexpr u32 kMsgSetCursor = 0x0020;
constexpr u32 kMsgKeyDown = 0x0100;
constexpr u32 kMsgKeyUp = 0x0101;
// Alt, F10 and keys pressed while the left Alt is held (lParam bit 29).
constexpr u32 kMsgSysKeyDown = 0x0104;
constexpr u32 kMsgSysKeyUp = 0x0105;
constexpr u32 kMsgInitDialog = 0x0110;
constexpr u32 kMsgCommand = 0x0111;
constexpr u32 kMsgSysCommand = 0x0112;
constexpr u32 kMsgMouseMove = 0x0200;
constexpr u32 kMsgLButtonDown = 0x0201;
constexpr u32 kMsgLButtonUp = 0x0202;
constexpr u32 kMsgLButtonDblClk = 0x0203;
constexpr u32 kMsgRButtonDown = 0x0204;
constexpr u32 kMsgRButtonUp = 0x0205;
constexpr u32 kMsgRButtonDblClk = 0x0206;
constexpr u32 kMsgUser = 0x0400;

// kMsgSize wParam values.
constexpr WParam kSizeRestored = 0;
constexpr WParam kSizeMinimized = 1;
constexpr WParam kSizeMaxHide = 4;

// The accelerator's one command: Alt+F4.
constexpr WParam kCmdAltF4 = 1001;

// Virtual-key numbers the game uses.
constexpr int kVkLButton = 0x01, kVkRButton = 0x02, kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D,
              kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12, kVkCapital = 0x14,
              kVkHangul = 0x15, kVkHanja = 0x19, kVkEscape = 0x1B, kVkSpace = 0x20, kVkLeft = 0x25,
              kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkNumpad0 = 0x60, kVkF1 = 0x70,
              kVkF4 = 0x73, kVkF10 = 0x79, kVkF12 = 0x7B, kVkOem1 = 0xBA, kVkOemPlus = 0xBB,
              kVkOemComma = 0xBC, kVkOemMinus = 0xBD, kVkOemPeriod = 0xBE, kVkOem2 = 0xBF,
              kVkOem3 = 0xC0, kVkOem4 = 0xDB, kVkOem5 = 0xDC, kVkOem6 = 0xDD, kVkOem7 = 0xDE;

inline LParam PackPoint(int x, int y) {
    return static_cast<LParam>((static_cast<u32>(y & 0xFFFF) << 16) | static_cast<u32>(x & 0xFFFF));
}
inline int PointX(LParam l) {
    return static_cast<i16>(l & 0xFFFF);
}
inline int PointY(LParam l) {
    return static_cast<i16>((l >> 16) & 0xFFFF);
}

// Creates the one main window (not shown until the display is set up) with
// a CP949 title. kMsgCreate reaches `proc` before this returns. 0 on failure.
WindowId CreateMainWindow(const char* titleCp949, WndProc proc);
WindowId MainWindow();
bool WindowExists(WindowId window);
// Sends kMsgDestroy to the procedure, then the window is gone.
void DestroyWindow(WindowId window);
// Default processing: kMsgClose destroys the window; everything else gives 0.
LResult DefWindowProc(WindowId window, u32 message, WParam wParam, LParam lParam);

// The queue belongs to the thread that created the main window; other
// threads find it empty (PeekMessage false, GetMessage -1, WaitMessage returns
// at once). kMsgQuit is taken only when nothing else is queued. Messages sent
// from other threads are handled inside these calls.
bool PeekMessage(Message* out, bool remove);  // never waits
int GetMessage(Message* out);                 // waits; 0 when it took kMsgQuit
void WaitMessage();                           // returns when a message is queued
// Waits until a message is queued, a wake-up is posted (PostWakeUp) or the
// clock (TimeGetTime) reaches `time`, whichever comes first, and takes
// nothing from the queue: true when a message or a wake-up ended it, false
// at the time (at once when it has come). On the virtual clock its driver
// moves the clock on to `time` (the headless back end first to the scripted
// events before it); another thread waits until the driver has moved it.
bool WaitMessageUntil(u32 time);
// Any thread: ends the queue owner's WaitMessageUntil, or its next one at
// once. It carries no message: it tells the owner that something outside
// the window (the receive thread's mailbox) wants a turn.
void PostWakeUp();
// For tests that move the virtual clock from another thread while the owner
// waits: how many WaitMessageUntil calls have begun to wait so far, and the
// time the one waiting now waits for (`waiting` false when none waits, or
// when a message or a wake-up has already ended its wait).
struct OwnerWait {
    u64 count = 0;
    bool waiting = false;
    u32 until = 0;
};
OwnerWait CurrentOwnerWait();
bool PostMessage(WindowId window, u32 message, WParam wParam, LParam lParam);  // any thread
void PostQuitMessage(int exitCode);
// Updates the key state for key and button messages, then calls the procedure.
LResult DispatchMessage(const Message& msg);
// Calls the window's procedure directly on the queue's thread; from another
// thread the owner handles it the next time it looks at its queue and this
// call waits for the result (0 when the window goes away first).
LResult SendMessage(WindowId window, u32 message, WParam wParam, LParam lParam);
// Alt+F4 (kMsgSysKeyDown of kVkF4 with lParam bit 29) becomes kMsgCommand
// kCmdAltF4 sent to the main window; true when handled.
bool TranslateAccelerator(const Message& msg);

// Key and button state, as of the last dispatched message (each key's
// toggle bit flips on each press that is not a repeat; Caps Lock starts from
// the system's state).
void GetKeyboardState(u8 out[256]);  // bit 0x80 down, bit 0x01 toggled
i16 GetKeyState(int vk);             // negative when down, bit 0 toggled
// The cursor as last reported by the system, in logical pixels, clamped to
// 0..639, 0..479.
void GetCursorPos(int* x, int* y);

// The program's four cursors; the image changes only when the kind does.
enum class CursorKind { Normal = 0, Attack = 1, PickUp = 2, Interact = 3 };
void SetCursor(CursorKind kind);
CursorKind CurrentCursor();

}  // namespace plat
