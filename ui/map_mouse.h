// The mouse on the map and on the notice window, run on the frame driver's tick.
#pragma once

void HandleMapMouse();
void HandleNoticeMouse();
