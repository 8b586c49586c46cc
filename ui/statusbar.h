// The status bar's mouse handlers.
#pragma once

void HandleStatusBarPress();
void HandleStatusBarRelease();
