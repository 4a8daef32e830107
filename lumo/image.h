// Loads pictures from files: BMP and PNG, converted to RGB565.
#pragma once

#include "lumo/bitmap.h"

class ImageMan {
public:
    // The largest width or height accepted.
    static constexpr int kMaxSide = 8192;

    // Reads a BMP (uncompressed, 1 to 32 bits per pixel) or a PNG (any kind; its transparency goes
    // into the alpha plane). The caller owns and deletes the result. On any failure prints one line
    // "[ImageMan] cannot load <path>: <reason>" and returns null.
    static Bitmap* load(const char* path);
};
