// The visible set around the player and the mouse pick grid.
#pragma once

void BuildVisibleSet();
// Clears the pick grid and stamps the visible actors into it.
void RebuildPickGrid();
