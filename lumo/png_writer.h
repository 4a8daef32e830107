// Writes a Bitmap as a PNG file (screen snapshots).
#pragma once

#include "lumo/bitmap.h"

// Writes 8-bit RGB; the alpha plane, if any, is left out. The file is written beside `path` and
// renamed over it when complete, so a reader never sees half a picture. 0 on success; -1 with one
// line "[PngWriter] cannot write <path>: <reason>" on standard output.
int writePng(const Bitmap& bitmap, const char* path);
