/*
 * Gives the shared command state its starting values: no gold, and a view uncovered from x 0 to
 * 640.
 */
#include "core/command_state.h"

u16 g_dropGoldAmount = 0;
i32 g_exchangeGoldAmount = 0;
i32 g_viewLeft = 0;
i32 g_viewRight = 640;
MousePoint g_mousePos = {0, 0};
