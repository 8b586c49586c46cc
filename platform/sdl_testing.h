// Test hooks into the SDL back end. Each runs on the platform thread and
// waits for it; false when the SDL back end is not running.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat::sdltest {

// Uploads the latest presented frame, draws it and reads the picture back
// from the renderer, in the display's 16-bit format (the picture's area only).
bool ReadBack(std::vector<u16>* pixels, int* width, int* height);
// Pushes an SDL event as the system would deliver it. Positions are window pixels.
bool PushKey(int scancode, bool down, bool repeat, int sdlMod);
bool PushMouseMotion(int x, int y);
bool PushMouseButton(int x, int y, bool right, bool down, int clicks);
bool PushWindowEvent(int sdlWindowEvent);
// Window state.
bool WindowSize(int* width, int* height);
bool WindowShown();
bool WindowFullscreen();
bool TextInputActive();
// The kind of cursor SDL shows (0..3), -1 when it is none of ours.
int ShownCursor();
// Ignores the system's own key, mouse and window events (other test
// programs' windows on the same display take the focus), keeping pushed ones.
bool OnlyPushedEvents(bool on);
// Waits until the platform thread has handled everything pushed so far.
bool Sync();
// The renderer the picture is shown with (SDL's name for it), and the OpenGL
// renderer string of SDL's first choice ("" when that was not OpenGL).
bool Renderer(std::string* name, std::string* firstGl);
// How many turns the platform thread has made (each wait that ended is one),
// and how many presented frames it has uploaded to the screen.
u64 PlatformTurns();
u64 FrameUploads();

}  // namespace plat::sdltest
