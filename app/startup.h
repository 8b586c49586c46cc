// The program's spine: construction side effects, start-up, game
// initialisation, the message loop and shutdown.
#pragma once
#include "core/check_log.h"
#include "platform/types.h"
#include "platform/window.h"
#include "ui/mouse.h"

extern u8 g_windowActive;  // set by the window's size messages

// What the global objects' construction does beyond setting start values
// (the font loads its files, the BMP loader reads edit.cfg), in the order
// the objects are built. Run once, first thing.
void ConstructGlobals();

// Exit statuses besides the quit code: the updater was started, or the run
// ended on a failure (the window, the update check, the display, a reply of
// the game server that did not come or could not be used, the connection
// lost), so that whatever started the program can tell a failure from an
// end the player chose.
constexpr int kExitPatcherStarted = 1;
constexpr int kExitFailed = 2;

// The program entry's steps: kExitPatcherStarted after starting the updater;
// kExitFailed, with one line on stderr naming what failed, when a failure
// ended the run; otherwise the quit code when the loop ends on quit, and 0
// (the player left the login or character screens, quit from the menu or
// closed the window). Stops the receive thread and closes the game socket
// on every way out.
int RunStartup();

// Game initialisation's data loading, in its order: the player block, the
// code tables, the notice and the guild names, the view, the level table,
// the light masks and the first pictures (check.txt emptied among them),
// then the item, spell and monster tables, the sprite sets, the tiles and
// the world map, raising g_loadProgress, and the map's pointer tables. With
// `loadingScreen` that second part runs behind the loading screen, which
// has faded to black and ended when this returns; the loading benchmark
// runs it without.
void LoadGameData(bool loadingScreen);
int InitGame();
void ShutdownGame();
// The message loop, once the player stands in the world: the quit code when
// it takes the quit message, 0 when the play phase ends it. A turn without a
// message calls the frame driver while the window is active, then waits for
// what comes first: a message, the receive thread's hand-over or the time
// the frame driver is next due; while the window is inactive it waits for a
// message.
int RunMessageLoop();
