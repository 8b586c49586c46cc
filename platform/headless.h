// Controls of the headless back end, for tests and scripted runs.
#pragma once
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/types.h"

namespace plat::headless {

// The next `count` presents (or locks) report `result` instead of Ok.
void InjectPresent(SurfaceResult result, int count);
void InjectLock(SurfaceResult result, int count);

// The last presented frame (640x480 pixels) and how many were presented.
std::vector<u16> LastFrame();
u64 PresentCount();
bool SaveLastFramePng(const std::string& path);
bool SaveLastFramePpm(const std::string& path);

// Input, queued as the SDL back end would queue it.
void PushKey(int vk, bool down, bool repeat = false);
void PushMouseMove(int x, int y);
void PushMouseButton(int x, int y, bool right, bool down, bool doubleClick = false);
void PushClose();  // the user closes the window
void PushMinimise();
void PushRestore();
void SetCapsLock(bool on);

// Reads an input script (VELMORA_INPUT_SCRIPT) and queues its events as the
// virtual clock passes their times. Lines: "at MS key VK down|up",
// "at MS move X Y", "at MS press|release left|right X Y", "at MS close".
bool LoadInputScript(const std::string& path);

// Everything logged: sound plays, cursor changes, message boxes, dialog texts, shell.
std::vector<std::string> Log();
void ClearLog();

}  // namespace plat::headless
