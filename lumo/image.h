// Loads pictures from files: BMP and PNG, converted to RGB565.
#pragma once

#include "lumo/bitmap.h"

#include <cstdint>

class ImageMan {
public:
    // The largest width or height accepted, and the most pixels (8 MiB as RGB565): a picture's
    // memory is bounded by what it is, not by what its header claims.
    static constexpr int kMaxSide = 8192;
    static constexpr int64_t kMaxPixels = int64_t(1) << 22;

    // Reads a BMP (uncompressed, 1 to 32 bits per pixel) or a PNG (any kind; its transparency goes
    // into the alpha plane). The caller owns and deletes the result. On any failure prints one line
    // "[ImageMan] cannot load <path>: <reason>" and returns null.
    static Bitmap* load(const char* path);
};
