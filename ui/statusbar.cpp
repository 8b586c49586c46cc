#include "ui/statusbar.h"

// The status bar's gauges, quick slots and menu bar fill these.
void DrawStatusBar() {}
void HandleStatusBarPress() {}
void HandleStatusBarRelease() {}
