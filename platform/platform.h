// The platform layer: the small set of services the game needs from the
// operating system, with two back ends (SDL2 and headless). Nothing here calls
// into the game.
#pragma once
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/net.h"
#include "platform/settings.h"
#include "platform/sound.h"
#include "platform/text.h"
#include "platform/types.h"
#include "platform/window.h"

namespace plat {

enum class Backend { Sdl, Headless };

// Starts the back end named by VELMORA_BACKEND ("sdl", the default, or
// "headless"; another name fails). Returns false when it cannot start (no
// display for SDL, an unreadable input script for headless). The thread that
// calls it owns the message queue until CreateMainWindow names its own.
// This is the program's own start: a headless back end started so keeps its
// virtual clock in step with the real one once its input script is over (or
// from the start, without one), so that a run waiting to be closed is idle.
bool Init();
// The named back end, for tests: a headless one keeps a purely virtual clock
// that only the tests' sleeps and waits move.
bool InitWith(Backend backend);
// Stops the back end: closes the window, the audio device (AudioClose) and
// the platform thread, and wakes threads waiting in SendMessage. Threads that
// present must have stopped. Safe to call more than once and without Init;
// Init may follow again.
void Shutdown();
bool IsInitialised();
Backend CurrentBackend();

}  // namespace plat
