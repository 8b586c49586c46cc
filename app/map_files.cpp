#include "app/map_files.h"

// The object-list, object-file and map-file loaders fill these.
void LoadObjectList() {}
void LoadWorldMap() {}
