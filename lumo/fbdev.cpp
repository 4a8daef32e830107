/*
 * Maps the framebuffer into memory and copies changed areas of the frame to it, converting pixels
 * where the layouts differ. open() reads the geometry, checks it and maps the memory; flush() then
 * relies on those values without checking them again. The row writers place each colour channel by
 * the bit fields the driver reported.
 */
#include "lumo/fbdev.h"

#include "platform/devroot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>

namespace {

constexpr const char* kNode = "/dev/fb0";

}  // namespace

std::unique_ptr<FbdevDisplay> FbdevDisplay::open()
{
    std::string path = devroot::path(kNode);
    std::unique_ptr<FbdevDisplay> display(new FbdevDisplay);
    display->m_fd.reset(sysio::open(path.c_str(), O_RDWR | O_CLOEXEC));
    auto fail = [&](const char* what) {
        std::printf("[Display] cannot use the framebuffer %s: %s: %s\n", path.c_str(), what, std::strerror(errno));
        return nullptr;
    };
    if (!display->m_fd.valid()) return fail("open");
    int fd = display->m_fd.get();
    if (sysio::ioctl(fd, FBIOGET_VSCREENINFO, &display->m_var) < 0) return fail("FBIOGET_VSCREENINFO");
    if (sysio::ioctl(fd, FBIOGET_FSCREENINFO, &display->m_fix) < 0) return fail("FBIOGET_FSCREENINFO");

    const fb_var_screeninfo& var = display->m_var;
    const fb_fix_screeninfo& fix = display->m_fix;
    unsigned bytesPerPixel = var.bits_per_pixel / 8;
    if (var.bits_per_pixel != 16 && var.bits_per_pixel != 32) {
        // No system call failed here, so errno is set by hand for the message that fail() prints.
        errno = EINVAL;
        return fail("only 16 and 32 bits per pixel are supported");
    }
    if (var.xres == 0 || var.yres == 0 || fix.line_length < (var.xoffset + var.xres) * bytesPerPixel) {
        errno = EINVAL;
        return fail("inconsistent screen information");
    }
    // The mapping starts at the beginning of the memory, so it also covers the rows above the
    // visible screen: 480 rows at offset 480 need 960 line lengths.
    display->m_length = static_cast<size_t>(fix.line_length) * (var.yoffset + var.yres);
    if (fix.smem_len && display->m_length > fix.smem_len) {
        errno = EINVAL;
        return fail("the visible screen lies beyond the framebuffer memory");
    }
    void* memory = sysio::mmap(nullptr, display->m_length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) return fail("mmap");
    // Stored only after the mmap check: MAP_FAILED is not null, and the destructor unmaps whatever
    // non-null pointer it finds when an early return destroys the display.
    display->m_memory = static_cast<uint8_t*>(memory);
    display->m_plain565 = var.bits_per_pixel == 16 && var.red.offset == 11 && var.red.length == 5 &&
                          var.green.offset == 5 && var.green.length == 6 && var.blue.offset == 0 && var.blue.length == 5;
    return display;
}

FbdevDisplay::~FbdevDisplay()
{
    if (m_memory) sysio::munmap(m_memory, m_length);
}

uint32_t FbdevDisplay::place(uint8_t value8, const fb_bitfield& field)
{
    if (field.length == 0) return 0;
    // Narrow fields keep the high bits, wide ones are filled from the top: 0xff becomes 31 in 5
    // bits and 1020 in 10. At offset 11 the 31 becomes 0xF800.
    uint32_t value = field.length >= 8 ? static_cast<uint32_t>(value8) << (field.length - 8) : value8 >> (8 - field.length);
    return value << field.offset;
}

void FbdevDisplay::writeRow16(const Color* from, uint8_t* to, int count) const
{
    if (m_plain565) {
        std::memcpy(to, from, count * sizeof(Color));
        return;
    }
    for (int i = 0; i < count; ++i) {
        Color c = from[i];
        uint16_t pixel = static_cast<uint16_t>(place(red8(c), m_var.red) | place(green8(c), m_var.green) |
                                               place(blue8(c), m_var.blue));
        std::memcpy(to + 2 * i, &pixel, 2);
    }
}

void FbdevDisplay::writeRow32(const Color* from, uint8_t* to, int count) const
{
    // A format without an alpha field has length 0 there, which makes this 0 and leaves the pixel
    // unchanged.
    const uint32_t opaque = place(0xff, m_var.transp);
    for (int i = 0; i < count; ++i) {
        Color c = from[i];
        uint32_t pixel = place(red8(c), m_var.red) | place(green8(c), m_var.green) | place(blue8(c), m_var.blue) | opaque;
        std::memcpy(to + 4 * i, &pixel, 4);
    }
}

void FbdevDisplay::flush(const Bitmap& frame, const Rect& area)
{
    Rect r = area.intersect(Rect(0, 0, width(), height())).intersect(frame.rect());
    unsigned bytesPerPixel = m_var.bits_per_pixel / 8;
    for (int y = r.top; y < r.bottom; ++y) {
        // The panning offsets lead to the visible part. With a line length of 1600, 2 bytes per
        // pixel and yoffset 480, the pixel at x 5, y 10 lies at 490 * 1600 + 10 = 784010.
        uint8_t* to = m_memory + static_cast<size_t>(y + m_var.yoffset) * m_fix.line_length +
                      static_cast<size_t>(r.left + m_var.xoffset) * bytesPerPixel;
        const Color* from = frame.row(y) + r.left;
        if (bytesPerPixel == 2)
            writeRow16(from, to, r.width());
        else
            writeRow32(from, to, r.width());
    }
}
