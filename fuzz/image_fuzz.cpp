// BMP and PNG files as the resources folder might hold them.
#include "scratch.h"

#include "lumo/image.h"

#include <cstdio>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every refused file is one line on standard output.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzzsupport::writeScratch("picture", data, size);
    std::unique_ptr<Bitmap> bitmap(ImageMan::load(path.c_str()));
    if (bitmap && !bitmap->isEmpty()) {
        FUZZ_EXPECT(bitmap->width() <= ImageMan::kMaxSide && bitmap->height() <= ImageMan::kMaxSide);
        // Touch the last pixel, so that a bitmap smaller than it claims is caught.
        volatile Color last = bitmap->pixel(bitmap->width() - 1, bitmap->height() - 1);
        (void)last;
        if (bitmap->hasAlpha()) {
            volatile uint8_t alpha = bitmap->alphaRow(bitmap->height() - 1)[bitmap->width() - 1];
            (void)alpha;
        }
    }
    return 0;
}
