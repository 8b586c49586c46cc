// PNG and PPM files of 16-bit pictures, for saved frames and golden images.
#pragma once
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/types.h"

namespace plat {

struct Rgb8Image {
    int width = 0;
    int height = 0;
    std::vector<u8> rgb;  // width * height * 3
};

Rgb8Image ToRgb8(const u16* pixels, int width, int height, int pitchPixels, PixelFormat format);
bool WritePng(const std::string& path, const Rgb8Image& image);
bool ReadPng(const std::string& path, Rgb8Image* out);
bool WritePpm(const std::string& path, const Rgb8Image& image);

}  // namespace plat
