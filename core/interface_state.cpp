/*
 * Storage for the shared interface values, zero at start: no panel, walking.
 */
#include "core/interface_state.h"

u8 g_panelLayout = 0;
i32 g_leftPanel = 0;
i32 g_rightPanel = 0;
u16 g_chatOffsetX = 0;
u8 g_runMode = 0;
u8 g_repairArmed = 0;
u8 g_lightMode = 0;
