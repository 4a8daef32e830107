/*
 * Keeps the screen as one byte vector, sized from the var and fix records that ioctl copies out.
 * Drawing reaches it through the pointer from mmap, or through lseek and write at a position held
 * per descriptor. The pixel and touched-byte queries read those same bytes back, so both routes
 * can be checked alike.
 */
#include "fake_framebuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace fake {

FakeFramebuffer::FakeFramebuffer(int width, int height, int bitsPerPixel, int lineLength)
{
    var.xres = var.xres_virtual = width;
    var.yres = var.yres_virtual = height;
    var.bits_per_pixel = bitsPerPixel;
    if (bitsPerPixel == 16) {
        // Each triple is bit offset, length and msb_right, so red fills bits 11 to 15.
        var.red = {11, 5, 0};
        var.green = {5, 6, 0};
        var.blue = {0, 5, 0};
    } else {
        var.red = {16, 8, 0};
        var.green = {8, 8, 0};
        var.blue = {0, 8, 0};
    }
    fix.line_length = lineLength ? lineLength : width * bitsPerPixel / 8;
    fix.smem_len = fix.line_length * height;
    memory.assign(fix.smem_len, kUntouched);
}

void FakeFramebuffer::pan(int x, int y)
{
    // Refilling the vector may move it, so pan before mapping. With 480 visible lines, pan(0, 480)
    // makes 960.
    var.xoffset = x;
    var.yoffset = y;
    var.xres_virtual = var.xres + x;
    var.yres_virtual = var.yres + y;
    fix.smem_len = fix.line_length * var.yres_virtual;
    memory.assign(fix.smem_len, kUntouched);
}

uint32_t FakeFramebuffer::pixel(int x, int y) const
{
    const size_t bytesPerPixel = var.bits_per_pixel / 8;
    uint32_t value = 0;
    // After pan(0, 480) with 3200-byte lines of 32-bit pixels, (2, 1) is at 481 * 3200 + 2 * 4 =
    // 1539208.
    const size_t at = (y + var.yoffset) * fix.line_length + (x + var.xoffset) * bytesPerPixel;
    std::memcpy(&value, &memory[at], bytesPerPixel);
    return value;
}

size_t FakeFramebuffer::touchedBytes() const
{
    return static_cast<size_t>(std::count_if(memory.begin(), memory.end(), [](uint8_t b) { return b != kUntouched; }));
}

int FakeFramebuffer::onOpen(int fd, int)
{
    m_positions[fd] = 0;
    return 0;
}

void FakeFramebuffer::onClose(int fd) { m_positions.erase(fd); }

off_t FakeFramebuffer::lseek(int fd, off_t offset, int whence)
{
    off_t& position = m_positions[fd];
    off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position : static_cast<off_t>(memory.size());
    // A position past the end is accepted here, and it is write() that refuses it. A failed seek
    // leaves the position as it was.
    if ((whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) || base + offset < 0) {
        errno = EINVAL;
        return -1;
    }
    position = base + offset;
    return position;
}

ssize_t FakeFramebuffer::write(int fd, const void* buf, size_t len)
{
    off_t& position = m_positions[fd];
    const off_t size = static_cast<off_t>(memory.size());
    if (position > size) {
        errno = EFBIG;
        return -1;
    }
    // With 16 bytes of memory and position 12, a write of 8 stores 4 and returns 4; the next one
    // finds no room.
    size_t room = static_cast<size_t>(size - position);
    if (room == 0 && len > 0) {
        errno = ENOSPC;
        return -1;
    }
    size_t count = std::min(len, room);
    std::memcpy(memory.data() + position, buf, count);
    position += static_cast<off_t>(count);
    return static_cast<ssize_t>(count);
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
