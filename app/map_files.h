// The object list with its sprite-set files, and the world map file.
#pragma once

// objlist.txt and the object files it names, into the sprite-set table.
void LoadObjectList();
// The world map "벨모라.lmf" in the folder Map.
void LoadWorldMap();
