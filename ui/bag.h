// The right page: the bag (page 0) and, through DrawRightPanel, the spell
// book (page 3).
#pragma once

// The page background, then the bag or the spell book.
void DrawRightPanel();
void DrawBag();
void BagPress();
void BagRelease();
