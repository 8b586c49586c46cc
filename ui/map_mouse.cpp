#include "ui/map_mouse.h"

// Walking, attacking, picking up and the notice window's buttons fill these.
void HandleMapMouse() {}
void HandleNoticeMouse() {}
