// The bitmap reader on arbitrary bytes.
#include "display/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    CBmpLoader loader;
    loader.depth = size % 2 ? 15 : 16;
    CSprite s;
    if (loader.LoadBmpFromMemory(data, size, &s)) {
        // Summing into a volatile keeps the compiler from dropping the pixel reads, so every pixel
        // is really touched.
        volatile u16 sink = 0;
        for (i32 i = 0; i < s.width * s.height; ++i) sink = sink + s.pixels[i];
    }
    return 0;
}
