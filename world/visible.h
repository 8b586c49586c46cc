// The visible set around the player and the mouse pick grid.
#pragma once

void BuildVisibleSet();
// Stamps the visible actors into the (cleared) pick grid.
void RebuildPickGrid();
