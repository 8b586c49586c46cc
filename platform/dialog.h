// Message boxes, starting a program, and the modal dialogs of the update check.
#pragma once
#include <string>

#include "platform/types.h"
#include "platform/window.h"

namespace plat {

// Message box flags (the values the game passes).
constexpr u32 kMbOk = 0x00;
constexpr u32 kMbOkCancel = 0x01;
constexpr u32 kMbIconError = 0x10;
constexpr u32 kMbIconInformation = 0x40;
constexpr u32 kMbTopmost = 0x40000;
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

// CP949 text and caption, shown as UTF-8. SDL: the native box (waits until it
// is closed; with kMbOkCancel it has two buttons); headless: logged.
// Returns kIdOk, or kIdCancel when the user chose Cancel.
int MessageBox(WindowId owner, const char* textCp949, const char* captionCp949, u32 flags);

// Starts a program from the current folder ("Patcher.exe"): SDL runs
// ./file directly (no shell) and does not wait for it; headless: logged.
// False when it could not be started.
bool ShellOpen(const char* file);

// Modal dialogs. A dialog is a window of its own in the message system: its
// procedure gets kMsgInitDialog, kMsgPaint once it is shown, and the
// kMsgCommand messages of its buttons or posted (or sent) to it from any
// thread. DialogRun runs the modal loop on the queue's thread until
// DialogEnd; meanwhile the owner's messages are dispatched except keys,
// mouse and close, which the dialog keeps from it. A kMsgQuit ends the
// dialog (result -1) and is posted again for the main loop.
// The dialogs the game knows are given by resource id (155 version check,
// 103 download) with their controls and initial texts; their controls by
// control id (labels, progress bars 0..100, the Cancel button 1004, whose
// click is kMsgCommand 1004). Other ids give a dialog without controls;
// DialogItem and DialogSetText add a label for an unknown control id.
// SDL shows the dialog in the middle of the window (shown for it when the
// display is not up yet); headless logs it (see headless.h).
using DialogProc = LResult (*)(WindowId dialog, u32 message, WParam wParam, LParam lParam);
constexpr u32 kMsgProgressSetPos = 0x0402;  // to a progress bar: wParam = position (clamped to 100)
LResult DialogRun(int resourceId, WindowId owner, DialogProc proc);
void DialogEnd(WindowId dialog, LResult result);
WindowId DialogItem(WindowId dialog, int controlId);
void DialogSetText(WindowId dialog, int controlId, const char* textCp949);
std::string DialogGetText(WindowId dialog, int controlId);  // CP949
int ProgressPosition(WindowId dialog, int controlId);

}  // namespace plat
