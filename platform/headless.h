// Controls of the headless back end, for tests and scripted runs.
//
// The headless back end has no window and no sound. It turns the virtual
// clock on (platform/clock.h), keeps the last presented frame, and logs what a
// person would have seen or heard, one line each:
//   cursor K                      the cursor kind changed (0..3)
//   messagebox FLAGS CAPTION: TEXT  a message box (UTF-8; FLAGS in hex)
//   shell FILE                    a program started from the current folder
//   dialog ID open / dialog ID end RESULT
//   dialog ID text CONTROL TEXT   a dialog label changed (UTF-8)
//   dialog ID progress CONTROL POS
// With VELMORA_HEADLESS_LOG=path every line is appended to that file as well.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/types.h"

namespace plat::headless {

// The next `count` presents (or locks) report `result` instead of Ok; such a
// present keeps no frame.
void InjectPresent(SurfaceResult result, int count);
void InjectLock(SurfaceResult result, int count);
// The next `count` display set-ups fail.
void FailDisplayOpen(int count);

// The last presented frame (640x480 pixels, empty before the first present)
// and how many were presented.
std::vector<u16> LastFrame();
u64 PresentCount();
bool SaveLastFramePng(const std::string& path);
bool SaveLastFramePpm(const std::string& path);

// Input, queued as the SDL back end would queue it.
void PushKey(int vk, bool down, bool repeat = false);
// A key while the left Alt is held (or Alt/F10 themselves): kMsgSysKeyDown/Up.
void PushSysKey(int vk, bool down, bool altHeld);
void PushMouseMove(int x, int y);
void PushMouseButton(int x, int y, bool right, bool down, bool doubleClick = false);
void PushClose();  // the user closes the window
void PushMinimise();
void PushRestore();
void PushFocusLost();
void SetCapsLock(bool on);

// Reads an input script and queues its events as the virtual clock passes
// their times; the back end loads VELMORA_INPUT_SCRIPT at start (a script
// that cannot be read stops the start). When the program waits for a
// message and nothing is queued, the clock jumps to the next event; once the
// script is over, waiting lasts until another thread posts (end a script
// for a whole run with "close").
// One event a line; MS is milliseconds after the script was loaded; blank
// lines and lines starting with '#' are skipped; MS, X, Y are decimal or 0x
// hex; VK is decimal, 0x hex or one letter or digit ('A' is 65):
//   at MS key VK down|up|repeat
//   at MS move X Y
//   at MS press|release|dblclick left|right X Y
//   at MS close | minimise | restore
//   at MS caps on|off
//   at MS dialog ID         kMsgCommand ID to the open dialog (1004: Cancel)
//   at MS shot PATH         the last frame as PNG (PPM when PATH ends in .ppm);
//                           before the first frame, the first frame
//   at MS settle REALMS     the program's thread pauses REALMS real ms (at most
//                           60,000) with the clock stopped, so that peers on
//                           real time answer what was just sent, however fast
//                           the virtual clock runs
bool LoadInputScript(const std::string& path);
std::size_t ScriptEventsLeft();

// Everything logged, in order.
std::vector<std::string> Log();
void ClearLog();
// Adds a line to the log (the sound service logs its plays here). It
// appends whatever the back end; callers log only under the headless one.
// Starting the headless back end empties the log.
void AppendLog(std::string line);

}  // namespace plat::headless
