/*
 * The two callbacks given to libpng: an error jumps to the caller's setjmp, a warning is dropped.
 */
#include "lumo/png_errors.h"

namespace pngsupport {

void fail(png_structp png, png_const_charp message)
{
    std::snprintf(static_cast<char*>(png_get_error_ptr(png)), kErrorTextSize, "%s", message);
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

}  // namespace pngsupport
