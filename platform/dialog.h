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

// CP949 text and caption. SDL: the native box; headless: logged. Returns kIdOk.
int MessageBox(WindowId owner, const char* textCp949, const char* captionCp949, u32 flags);

// Starts a program from the current folder ("Patcher.exe"); headless: logged.
bool ShellOpen(const char* file);

// Modal dialogs. A dialog is a window of its own in the message system: its
// procedure gets kMsgInitDialog, kMsgPaint once it is shown, and the
// kMsgCommand messages of its buttons or posted to it from any thread.
// The dialogs the game knows are given by resource id (155 version check,
// 103 download); their controls by control id (labels, progress bars 0..100,
// the Cancel button 1004).
using DialogProc = LResult (*)(WindowId dialog, u32 message, WParam wParam, LParam lParam);
constexpr u32 kMsgProgressSetPos = 0x0402;  // to a progress bar: wParam = position
LResult DialogRun(int resourceId, WindowId owner, DialogProc proc);
void DialogEnd(WindowId dialog, LResult result);
WindowId DialogItem(WindowId dialog, int controlId);
void DialogSetText(WindowId dialog, int controlId, const char* textCp949);
std::string DialogGetText(WindowId dialog, int controlId);  // CP949
int ProgressPosition(WindowId dialog, int controlId);

}  // namespace plat
