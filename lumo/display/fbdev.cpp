/*
 * Maps the device's framebuffer and copies changed rectangles of the RGB565 screen into it,
 * converting pixels where the driver's layout differs. Opening reads the driver's two records, has
 * them checked and the mapping length computed, and only then maps the memory, derives the pixel
 * format and takes the console. Flushing relies on those checked records, which stay unchanged
 * while the display lives. The console's state is held both in the object, for an orderly close,
 * and in file-level variables, for the emergency cleanup, so the two must be set and cleared
 * together.
 */
#include "lumo/display/fbdev.h"

#include "lumo/debug.h"
#include "platform/devroot.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <linux/kd.h>
#include <sys/mman.h>

namespace {

constexpr const char* kNode = "/dev/fb0";
constexpr const char* kConsole = "/dev/tty0";

// The console taken and its mode before, for a program that dies without ending in order.
volatile int s_takenConsole = -1;
volatile long s_takenConsoleMode = KD_TEXT;

// Works from the file-level variables alone, as no destructor may get to run; a descriptor of -1
// means no console is taken.
void giveConsoleBack()
{
    if (s_takenConsole >= 0) sysio::ioctl(s_takenConsole, KDSETMODE, reinterpret_cast<void*>(s_takenConsoleMode));
}

// A colour channel lies inside the pixel: offset and length from the driver, summed in 64 bits.
bool fieldFits(const fb_bitfield& field, uint64_t bitsPerPixel)
{
    return uint64_t(field.offset) + field.length <= bitsPerPixel;
}

std::unique_ptr<DisplayBackend> openFbdev(const std::string& options, std::string& error)
{
    if (!options.empty()) {
        error = "fbdev takes no options";
        return nullptr;
    }
    return FbdevDisplay::open(error);
}

}  // namespace

const DisplayBackendType g_fbdevDisplay{"fbdev", openFbdev};

const char* checkScreenInfo(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix, uint64_t& mapLength)
{
    const uint64_t bitsPerPixel = var.bits_per_pixel;
    if (bitsPerPixel != 16 && bitsPerPixel != 32) return "only 16 and 32 bits per pixel are supported";
    const uint64_t width = var.xres, height = var.yres;
    if (width == 0 || height == 0 || width > uint64_t(kMaxScreenSide) || height > uint64_t(kMaxScreenSide) ||
        width * height > uint64_t(kMaxScreenPixels))
        return "inconsistent screen information: unsupported screen size";
    // The visible part may start xoffset pixels into a line: 800 pixels at xoffset 0 and 16 bits
    // need lines of at least 1600 bytes.
    if ((uint64_t(var.xoffset) + width) * (bitsPerPixel / 8) > fix.line_length)
        return "inconsistent screen information: lines shorter than the visible screen";
    // The transparency field may be absent (length 0); a colour channel may not.
    if (!fieldFits(var.red, bitsPerPixel) || !fieldFits(var.green, bitsPerPixel) || !fieldFits(var.blue, bitsPerPixel) ||
        !fieldFits(var.transp, bitsPerPixel) || var.red.length == 0 || var.green.length == 0 || var.blue.length == 0)
        return "inconsistent screen information: colour fields outside the pixel";
    // The mapping starts at the memory's beginning, so lines above yoffset count too: 480 rows of
    // 1600 bytes at yoffset 480 need 1600 * 960 = 1536000 bytes. A smem_len of 0 skips the
    // comparison with the memory's size.
    mapLength = uint64_t(fix.line_length) * (uint64_t(var.yoffset) + height);
    if (fix.smem_len && mapLength > fix.smem_len) return "the visible screen lies beyond the framebuffer memory";
    if (mapLength > FbdevDisplay::kMaxMapping) return "the visible screen needs more memory than is mapped";
    return nullptr;
}

std::unique_ptr<FbdevDisplay> FbdevDisplay::open(std::string& error)
{
    std::string path = devroot::path(kNode);
    std::unique_ptr<FbdevDisplay> display(new FbdevDisplay);
    // Callers pass errno as an argument, so it is read before the string work here can change it;
    // 0 leaves out the system's text.
    auto fail = [&](const char* what, int err) {
        error = "cannot use the framebuffer " + path + ": " + what;
        if (err) error += std::string(": ") + std::strerror(err);
        return nullptr;
    };
    display->m_fd.reset(sysio::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (!display->m_fd.valid()) return fail("open", errno);
    int fd = display->m_fd.get();
    if (sysio::ioctl(fd, FBIOGET_VSCREENINFO, &display->m_var) < 0) return fail("FBIOGET_VSCREENINFO", errno);
    if (sysio::ioctl(fd, FBIOGET_FSCREENINFO, &display->m_fix) < 0) return fail("FBIOGET_FSCREENINFO", errno);

    uint64_t length = 0;
    if (const char* problem = checkScreenInfo(display->m_var, display->m_fix, length)) return fail(problem, 0);
    display->m_length = static_cast<size_t>(length);
    void* memory = sysio::mmap(nullptr, display->m_length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) return fail("mmap", errno);
    display->m_memory = static_cast<uint8_t*>(memory);
    const fb_var_screeninfo& var = display->m_var;
    display->m_format = FbPixelFormat(var);
    display->m_plain565 = var.bits_per_pixel == 16 && var.red.offset == 11 && var.red.length == 5 &&
                          var.green.offset == 5 && var.green.length == 6 && var.blue.offset == 0 && var.blue.length == 5;
    display->takeConsole();
    return display;
}

// Failure here does not fail the display: it runs on without holding the console.
void FbdevDisplay::takeConsole()
{
    m_console.reset(sysio::open(devroot::path(kConsole).c_str(), O_RDWR | O_CLOEXEC));
    if (!m_console.valid()) return;  // no console on this device: nothing draws over the screen
    int mode = KD_TEXT;
    if (sysio::ioctl(m_console.get(), KDGETMODE, &mode) < 0 ||
        sysio::ioctl(m_console.get(), KDSETMODE, reinterpret_cast<void*>(long{KD_GRAPHICS})) < 0) {
        // An invalid descriptor tells the destructor that there is no mode to give back.
        m_console.reset();
        return;
    }
    m_consoleMode = mode;
    // The mode is stored before the descriptor, because giveConsoleBack takes a descriptor of 0 or
    // more as a sign that the mode is valid.
    s_takenConsoleMode = mode;
    s_takenConsole = m_console.get();
    set_emergency_cleanup(giveConsoleBack);
}

FbdevDisplay::~FbdevDisplay()
{
    // Also runs for a display whose opening failed halfway, hence the tests for what was really
    // acquired.
    if (m_memory) sysio::munmap(m_memory, m_length);
    if (m_console.valid()) {
        // The emergency cleanup is withdrawn first, so that it cannot use the descriptor once this
        // object has gone.
        set_emergency_cleanup(nullptr);
        s_takenConsole = -1;
        sysio::ioctl(m_console.get(), KDSETMODE, reinterpret_cast<void*>(m_consoleMode));
    }
}

FbPixelFormat::Field::Field(const fb_bitfield& field)
{
    if (field.length == 0) return;
    // Red of 5 bits at offset 11 gets drop 3 and shift 11, so 0xff becomes 31 << 11 = 0xf800. A
    // 10-bit field at offset 20 gets drop 0 and shift 22, which puts the channel in its top 8
    // bits.
    m_drop = field.length >= 8 ? 0 : 8 - field.length;
    m_shift = field.length >= 8 ? field.offset + field.length - 8 : field.offset;
}

// checkScreenInfo keeps each field's offset + length within the pixel's 16 or 32 bits.
FbPixelFormat::FbPixelFormat(const fb_var_screeninfo& var)
    : m_red(var.red), m_green(var.green), m_blue(var.blue), m_opaque(Field(var.transp).place(0xff)),
      m_bytesPerPixel(var.bits_per_pixel / 8)
{
}

void FbPixelFormat::store(uint32_t pixel, uint8_t* to) const
{
    if (m_bytesPerPixel == 2) {
        const uint16_t pixel16 = static_cast<uint16_t>(pixel);
        std::memcpy(to, &pixel16, 2);
    } else {
        std::memcpy(to, &pixel, 4);
    }
}

void FbdevDisplay::writeRow(const Color* from, uint8_t* to, int count) const
{
    if (m_plain565) {
        std::memcpy(to, from, count * sizeof(Color));
        return;
    }
    const unsigned bytesPerPixel = m_format.bytesPerPixel();
    for (int i = 0; i < count; ++i, to += bytesPerPixel) {
        const Color c = from[i];
        m_format.store(m_format.pixel(red8(c), green8(c), blue8(c)), to);
    }
}

void FbdevDisplay::flush(const Bitmap& frame, const Rect& area)
{
    // After clipping, the coordinates are not negative and lie inside both the screen and the
    // frame, which the pointer arithmetic below needs.
    Rect r = area.intersect(Rect(0, 0, width(), height())).intersect(frame.rect());
    if (r.isEmpty()) return;
    const unsigned bytesPerPixel = m_format.bytesPerPixel();
    uint8_t* const first = m_memory + static_cast<size_t>(r.top + m_var.yoffset) * m_fix.line_length +
                     static_cast<size_t>(r.left + m_var.xoffset) * bytesPerPixel;
    // Whole lines of the frame onto whole lines of the memory, pixel for pixel: one copy for each
    // run of the frame's rows that adjoin in its memory.
    const size_t lineBytes = static_cast<size_t>(r.width()) * sizeof(Color);
    // Equal line lengths also mean that left and xoffset are 0, since a line has to hold xoffset
    // plus the screen's width.
    if (m_plain565 && r.width() == frame.width() && lineBytes == m_fix.line_length) {
        for (int y = r.top; y < r.bottom;) {
            int run = 1;
            while (y + run < r.bottom && frame.row(y + run) == frame.row(y + run - 1) + frame.width()) ++run;
            std::memcpy(first + static_cast<size_t>(y - r.top) * lineBytes, frame.row(y), lineBytes * run);
            y += run;
        }
        return;
    }
    // Each row's start is computed from the driver's line length, so padding after the visible
    // pixels is skipped and left untouched.
    for (int y = r.top; y < r.bottom; ++y) {
        uint8_t* to = first + static_cast<size_t>(y - r.top) * m_fix.line_length;
        writeRow(frame.row(y) + r.left, to, r.width());
    }
}
