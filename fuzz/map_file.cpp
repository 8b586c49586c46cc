// The map-file loader on arbitrary file contents, followed by the region map
// the start-up builds from it and a walk over the NPC records it filled.
#include <cstddef>

#include "core/tables.h"
#include "world/map.h"
#include "world/map_files.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    // Keep the fuzzer's maps small: the side is the second word of the header.
    if (size >= 8 && (data[5] | data[6] | data[7]) != 0) return 0;
    if (!LoadWorldMapBytes(data, size)) return 0;
    g_map.BuildRegionMap();
    volatile u32 sink = 0;
    for (i32 k = 1; k < kNpcCapacity; ++k)
        if (g_npcs[k].active)
            sink = sink + g_map.actorGrid[g_npcs[k].tileY * g_map.width + g_npcs[k].tileX];
    return 0;
}
