// What reading and writing PNG files share: libpng's error handling, and closing files.
#pragma once

#include <png.h>

#include <cstdio>

namespace pngsupport {

// libpng writes its error text into the buffer given as its error pointer (this size), then
// jumps back to the setjmp of the caller.
constexpr size_t kErrorTextSize = 160;
void fail(png_structp png, png_const_charp message);
// Warnings concern ancillary chunks, which we do not use.
void ignoreWarning(png_structp png, png_const_charp message);

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace pngsupport
