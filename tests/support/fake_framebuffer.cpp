/*
 * Keeps a screen in a plain byte vector and hands out that storage as the mapping, so what a
 * program draws is at once visible to pixel() and touchedBytes(). The constructor fixes the layout
 * that the ioctl answers describe.
 */
#include "fake_framebuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/mman.h>

namespace fake {

FakeFramebuffer::FakeFramebuffer(int width, int height, int bitsPerPixel, int lineLength)
{
    var.xres = var.xres_virtual = width;
    var.yres = var.yres_virtual = height;
    var.bits_per_pixel = bitsPerPixel;
    if (bitsPerPixel == 16) {
        var.red = {11, 5, 0};
        var.green = {5, 6, 0};
        var.blue = {0, 5, 0};
    } else {
        var.red = {16, 8, 0};
        var.green = {8, 8, 0};
        var.blue = {0, 8, 0};
    }
    // At 800 pixels of 16 bits, 0 gives 1600 bytes a line; a larger value leaves padding after
    // each line.
    fix.line_length = lineLength ? lineLength : width * bitsPerPixel / 8;
    fix.smem_len = fix.line_length * height;
    memory.assign(fix.smem_len, kUntouched);
}

uint32_t FakeFramebuffer::pixel(int x, int y) const
{
    uint32_t value = 0;
    // With 1600-byte lines of 16 bits, pixel (3, 2) starts at byte 2 * 1600 + 6 = 3206.
    std::memcpy(&value, &memory[y * fix.line_length + x * var.bits_per_pixel / 8], var.bits_per_pixel / 8);
    return value;
}

size_t FakeFramebuffer::touchedBytes() const
{
    // A byte written with the value kUntouched itself is not counted.
    return static_cast<size_t>(std::count_if(memory.begin(), memory.end(), [](uint8_t b) { return b != kUntouched; }));
}

int FakeFramebuffer::ioctl(int, unsigned long request, void* arg)
{
    switch (request) {
    case FBIOGET_VSCREENINFO:
        std::memcpy(arg, &var, sizeof var);
        return 0;
    case FBIOGET_FSCREENINFO:
        std::memcpy(arg, &fix, sizeof fix);
        return 0;
    default:
        errno = ENOTTY;
        return -1;
    }
}

void* FakeFramebuffer::mmap(int, size_t len, int, int, off_t offset)
{
    if (offset != 0 || len > memory.size()) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    ++mappings;
    return memory.data();
}

int FakeFramebuffer::munmap(void*, size_t)
{
    --mappings;
    return 0;
}

}  // namespace fake
