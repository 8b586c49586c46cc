// Pure parts of the SDL back end's input handling: the key table from SDL
// scancodes to the game's virtual-key numbers, and the placement of the
// 640x480 picture in a window of any size.
#pragma once

namespace plat::sdlinput {

// The virtual-key number of an SDL scancode; 0 for keys the game does not use.
int VirtualKeyFromScancode(int scancode);

// Where the 640x480 picture goes in a window of the given size: as large as
// fits, with its aspect kept, centred.
struct Viewport {
    int x = 0, y = 0, w = 640, h = 480;
};
Viewport FitViewport(int windowWidth, int windowHeight);
// A window position in logical pixels, clamped to 0..639, 0..479.
void WindowToLogical(const Viewport& v, int wx, int wy, int* lx, int* ly);

}  // namespace plat::sdlinput
