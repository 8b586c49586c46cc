// PNG (libpng) and PPM files of 16-bit pictures.
#include "platform/image.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace plat {

// Expands each pixel to three bytes without row padding. The pitch is in pixels, not bytes, so a
// 1280-byte row is passed as 640. Bad arguments give an empty image, which both writers refuse.
Rgb8Image ToRgb8(const u16* pixels, int width, int height, int pitchPixels, PixelFormat format) {
    Rgb8Image out;
    if (!pixels || width <= 0 || height <= 0 || pitchPixels < width) return out;
    out.width = width;
    out.height = height;
    // The cast comes first so that the whole product is computed in size_t, not int.
    out.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    u8* d = out.rgb.data();
    for (int y = 0; y < height; ++y) {
        const u16* row = pixels + static_cast<std::size_t>(y) * pitchPixels;
        for (int x = 0; x < width; ++x) {
            u16 p = row[x];
            int r, g, b;
            if (format == PixelFormat::Rgb555) {
                // Copying the top bits into the low ones stretches five bits over the full range:
                // 31 becomes 248 + 7 = 255 and 16 becomes 128 + 4 = 132.
                r = (p >> 10) & 31;
                g = (p >> 5) & 31;
                b = p & 31;
                *d++ = static_cast<u8>((r << 3) | (r >> 2));
                *d++ = static_cast<u8>((g << 3) | (g >> 2));
            } else {
                r = (p >> 11) & 31;
                // Green has six bits here, so it shifts by 2 and refills from its top two: 63
                // becomes 252 + 3 = 255.
                g = (p >> 5) & 63;
                b = p & 31;
                *d++ = static_cast<u8>((r << 3) | (r >> 2));
                *d++ = static_cast<u8>((g << 2) | (g >> 4));
            }
            *d++ = static_cast<u8>((b << 3) | (b >> 2));
        }
    }
    return out;
}

bool WritePng(const std::string& path, const Rgb8Image& image) {
    // The size must match exactly, since libpng reads rows by width and height and knows nothing
    // of the vector's length.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3)
        return false;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    int ok = png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), 0, nullptr);
    png_image_free(&png);
    return ok != 0;
}

// Fills out only after the whole picture is decoded, so a failed read leaves it unchanged.
bool ReadPng(const std::string& path, Rgb8Image* out) {
    if (!out) return false;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    // Refuse pictures far larger than any the program makes.
    if (png.width == 0 || png.height == 0 || png.width > 8192 || png.height > 8192) {
        png_image_free(&png);
        return false;
    }
    // The format must be set before PNG_IMAGE_SIZE, which derives the buffer size from it.
    png.format = PNG_FORMAT_RGB;
    std::vector<u8> rgb(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    out->width = static_cast<int>(png.width);
    out->height = static_cast<int>(png.height);
    out->rgb = std::move(rgb);
    png_image_free(&png);
    return true;
}

bool WritePpm(const std::string& path, const Rgb8Image& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3)
        return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", image.width, image.height);
    bool ok = std::fwrite(image.rgb.data(), 1, image.rgb.size(), f) == image.rgb.size();
    // fclose stands first so that it runs even after a short write, and its result catches errors
    // in flushing buffered data.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

}  // namespace plat
