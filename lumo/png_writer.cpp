/*
 * Encodes a picture into a ".part" file and renames it over the target only once encoding and
 * closing have both succeeded; otherwise the partial file is removed and the reason printed.
 * libpng reports errors by longjmp, which skips destructors, so the file, the libpng state and the
 * row buffer are owned by writeFile(), one frame above the function that is jumped into.
 */
#include "lumo/png_writer.h"

#include "lumo/png_errors.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Owns libpng's write state for one file.
class PngWriter {
public:
    PngWriter()
    {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, errorText, pngsupport::fail, pngsupport::ignoreWarning);
        if (png) info = png_create_info_struct(png);
    }
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
    // This text is reported as it stands when a libpng structure cannot be allocated and fail()
    // has written nothing over it.
    char errorText[pngsupport::kErrorTextSize] = "out of memory";
};

// libpng reports errors by longjmp into this function, so its frame holds nothing with a
// destructor; `rowBuffer` has room for one row of 8-bit RGB.
int writePngRows(png_structp png, png_infop info, std::FILE* file, const Bitmap* bitmap, png_bytep rowBuffer)
{
    // Must come before the other libpng calls here: an error in one of them lands on this line
    // again, with a nonzero value, and ends the function.
    if (setjmp(png_jmpbuf(png))) return -1;
    png_init_io(png, file);
    png_set_IHDR(png, info, bitmap->width(), bitmap->height(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < bitmap->height(); ++y) {
        const Color* pixels = bitmap->row(y);
        for (int x = 0; x < bitmap->width(); ++x) {
            rowBuffer[3 * x] = red8(pixels[x]);
            rowBuffer[3 * x + 1] = green8(pixels[x]);
            rowBuffer[3 * x + 2] = blue8(pixels[x]);
        }
        png_write_row(png, rowBuffer);
    }
    png_write_end(png, nullptr);
    return 0;
}

bool writeFile(const Bitmap& bitmap, const char* path, std::string& error)
{
    if (bitmap.isEmpty()) {
        error = "empty picture";
        return false;
    }
    std::unique_ptr<std::FILE, pngsupport::FileCloser> file(std::fopen(path, "wb"));
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    PngWriter writer;
    std::vector<png_byte> rowBuffer(size_t(bitmap.width()) * 3);
    bool written = writer.info && writePngRows(writer.png, writer.info, file.get(), &bitmap, rowBuffer.data()) == 0;
    // Encoding errors take precedence: the close below replaces the reason only if encoding had
    // succeeded.
    if (!written) error = writer.errorText;
    // Closing flushes, so a full disk may only show here.
    if (std::fclose(file.release()) != 0 && written) {
        error = std::strerror(errno);
        written = false;
    }
    return written;
}

}  // namespace

int writePng(const Bitmap& bitmap, const char* path)
{
    std::string error = "no path";
    std::string partial = path ? std::string(path) + ".part" : std::string();
    if (path && writeFile(bitmap, partial.c_str(), error)) {
        if (std::rename(partial.c_str(), path) == 0) return 0;
        error = std::strerror(errno);
    }
    // Also runs when the partial file was never created; remove() then fails and its result does
    // not matter.
    if (path) std::remove(partial.c_str());
    std::printf("[PngWriter] cannot write %s: %s\n", path ? path : "(null)", error.c_str());
    return -1;
}
