// The bag, right page 0: a grid of 3 rows by 5 cells over 30 columns, the
// selected item's details and the gold.
#pragma once

void DrawBag();
void BagPress();
void BagRelease();
