#include "ui/panel_handlers.h"

// The pages fill these.
void HandleLeftPanelPress() {}
void HandleLeftPanelRelease() {}
void HandleRightPanelPress() {}
void HandleRightPanelRelease() {}
