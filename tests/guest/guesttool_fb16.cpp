// guesttool fb16 NODE: the framebuffer at NODE set to 16 bits per pixel, RGB565, through
// FBIOPUT_VSCREENINFO, and its geometry as the driver then reports it.
// guesttool fbgrab NODE FILE: the visible screen of NODE, read from the framebuffer's memory as the
// driver keeps it (each visible line from its line length and the offsets), into FILE as rows of
// xres 16-bit pixels, nothing between them.
#include "guesttool.h"

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using guest::fail;
using guest::ioctlRetry;
using guest::openFramebuffer;

int guest::framebuffer16(const char* node)
{
    fb_var_screeninfo var{};
    fb_fix_screeninfo fix{};
    const int fd = openFramebuffer(node, O_RDWR, var, fix);
    if (fd < 0) return 1;
    var.bits_per_pixel = 16;
    var.red = {11, 5, 0};
    var.green = {5, 6, 0};
    var.blue = {0, 5, 0};
    var.transp = {0, 0, 0};
    var.activate = FB_ACTIVATE_NOW;
    if (ioctlRetry(fd, FBIOPUT_VSCREENINFO, &var) < 0) return fail("FBIOPUT_VSCREENINFO");
    close(fd);
    return framebuffer(node);
}

int guest::grabFramebuffer(const char* node, const char* path)
{
    fb_var_screeninfo var{};
    fb_fix_screeninfo fix{};
    const int fd = openFramebuffer(node, O_RDONLY, var, fix);
    if (fd < 0) return 1;
    if (var.bits_per_pixel != 16) {
        std::printf("guesttool: %s has %u bits per pixel, not 16\n", node, var.bits_per_pixel);
        return 1;
    }
    const size_t shown = size_t{var.xres} * 2;
    std::vector<unsigned char> line(shown);
    FILE* out = std::fopen(path, "wb");
    if (!out) return fail(path);
    for (unsigned y = 0; y < var.yres; ++y) {
        const off_t at = off_t{y + var.yoffset} * fix.line_length + off_t{var.xoffset} * 2;
        if (pread(fd, line.data(), shown, at) != static_cast<ssize_t>(shown)) return fail("read the framebuffer");
        if (std::fwrite(line.data(), 1, shown, out) != shown) return fail(path);
    }
    if (std::fclose(out) != 0) return fail(path);
    close(fd);
    std::printf("%s: %ux%u, line length %u, offset %u,%u\n", node, var.xres, var.yres, fix.line_length, var.xoffset,
                var.yoffset);
    return 0;
}
