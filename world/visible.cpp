#include "world/visible.h"

// The visible-set pass and the pick-grid builder fill these.
void BuildVisibleSet() {}
void RebuildPickGrid() {}
