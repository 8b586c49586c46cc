// The program's spine: construction side effects, start-up, game
// initialisation, the message loop and shutdown.
#pragma once
#include "platform/types.h"
#include "platform/window.h"

extern u8 g_windowActive;  // set by the window's size messages
extern plat::CursorKind g_cursors[4];

// What the global objects' construction does beyond setting start values
// (the font loads its files, the BMP loader reads edit.cfg), in the order
// the objects are built. Run once, first thing.
void ConstructGlobals();

// The program entry's steps: 1 after starting the updater, the quit code
// when the loop ends on quit, 0 otherwise. Stops the receive thread and
// closes the game socket on every way out.
int RunStartup();

int InitGame();
void ShutdownGame();
// Appends one line to check.txt: the digits of number % 65536, the text
// (Wansung) and the bytes 0x0D 0x0A 0x0D.
void AppendCheckLog(const char* text, unsigned number);
