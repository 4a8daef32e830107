/*
 * Presents a 32-bit framebuffer device on top of the GUI's RGB565 frame. Opening it sizes a shadow
 * copy of the pixels to that frame, and each descriptor keeps its own position in the copy. A
 * write lands in the copy first, then the pixels it touched are converted into the frame and
 * marked as changed. It also clears m_shown, which makes dueAt() return 0 until run() flushes the
 * screen. An open has to come before any write, since the copy is empty until then.
 */
#include "simboard/kiosker_sim/screen_framebuffer.h"

#include "lumo/guirt.h"
#include "lumo/screen.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/fb.h>
#include <unistd.h>

namespace {

constexpr int kPixelBytes = 4;

Bitmap& frame() { return GuiRT::instance()->screen().frame(); }

}  // namespace

int ScreenFramebuffer::onOpen(int fd, int)
{
    if (!GuiRT::instance() || !GuiRT::instance()->isUp()) {
        errno = ENODEV;
        return -1;
    }
    const Bitmap& screen = frame();
    m_memory.resize(static_cast<size_t>(screen.width()) * screen.height() * kPixelBytes);
    m_positions[fd] = 0;
    return 0;
}

void ScreenFramebuffer::onClose(int fd) { m_positions.erase(fd); }

off_t ScreenFramebuffer::lseek(int fd, off_t offset, int whence)
{
    off_t& position = m_positions[fd];
    const off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position : static_cast<off_t>(screenBytes());
    if ((whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) || base + offset < 0) {
        errno = EINVAL;
        return -1;
    }
    position = base + offset;
    return position;
}

ssize_t ScreenFramebuffer::write(int fd, const void* buf, size_t len)
{
    off_t& position = m_positions[fd];
    const size_t at = static_cast<size_t>(position);
    if (at >= screenBytes()) {
        errno = at == screenBytes() && len > 0 ? ENOSPC : EFBIG;
        return -1;
    }
    const size_t count = std::min(len, screenBytes() - at);
    std::memcpy(m_memory.data() + at, buf, count);
    position += static_cast<off_t>(count);

    // The whole pixels touched, into the GUI's frame.
    Bitmap& screen = frame();
    const size_t first = at / kPixelBytes;
    // Rounded up, so that a pixel written only in part is redrawn too, its other bytes coming from
    // m_memory: 6 bytes at offset 2 give first 0 and end (2 + 6 + 3) / 4 = 2, so pixels 0 and 1.
    const size_t end = (at + count + kPixelBytes - 1) / kPixelBytes;
    for (size_t pixel = first; pixel < end; ++pixel) {
        const uint8_t* xrgb = m_memory.data() + pixel * kPixelBytes;  // blue, green, red, unused
        screen.setPixel(static_cast<int>(pixel % screen.width()), static_cast<int>(pixel / screen.width()),
                        rgb565(xrgb[2], xrgb[1], xrgb[0]));
    }
    const int top = static_cast<int>(first / screen.width());
    // One past the last row touched: on a screen 320 wide, pixels 300 to 339 give top 0 and bottom
    // 339 / 320 + 1 = 2.
    const int bottom = static_cast<int>((end - 1) / screen.width()) + 1;
    GuiRT::instance()->screen().markChanged(Rect(0, top, screen.width(), bottom));
    m_shown = false;
    return static_cast<ssize_t>(count);
}

int ScreenFramebuffer::ioctl(int, unsigned long request, void* arg)
{
    const Bitmap& screen = frame();
    switch (request) {
    case FBIOGET_VSCREENINFO: {
        fb_var_screeninfo var{};
        var.xres = var.xres_virtual = static_cast<uint32_t>(screen.width());
        var.yres = var.yres_virtual = static_cast<uint32_t>(screen.height());
        var.bits_per_pixel = kPixelBytes * 8;
        var.red = {16, 8, 0};
        var.green = {8, 8, 0};
        var.blue = {0, 8, 0};
        std::memcpy(arg, &var, sizeof var);
        return 0;
    }
    case FBIOGET_FSCREENINFO: {
        fb_fix_screeninfo fix{};
        fix.line_length = static_cast<uint32_t>(screen.width()) * kPixelBytes;
        fix.smem_len = fix.line_length * static_cast<uint32_t>(screen.height());
        std::memcpy(arg, &fix, sizeof fix);
        return 0;
    }
    default:
        errno = ENOTTY;
        return -1;
    }
}

void ScreenFramebuffer::run(int64_t)
{
    // dueAt() returns -1 again from here until the next write, so one flush covers every write
    // made since the last one.
    m_shown = true;
    GuiRT::instance()->screen().flush();
}
