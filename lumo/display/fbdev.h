// The device's framebuffer as a display, "fbdev": "/dev/fb0" (under the device root), mapped, 16 or
// 32 bits per pixel. Only the areas that changed are written; rows honour the driver's line length.
// While the display is open the text console ("/dev/tty0") is in graphics mode, so that its cursor
// and messages do not draw over the screen; its mode is given back when the display closes.
// Every value the driver gives (sizes, offsets, line length, colour bitfields) is checked in 64 bits
// before it is used, so that a driver's nonsense is a refusal and not a write out of bounds.
#pragma once

#include "lumo/display/backend.h"
#include "platform/kernel.h"

#include <linux/fb.h>
#include <memory>
#include <string>

// The framebuffer's pixels from 8-bit red, green and blue, each in the colour field the driver
// reports: a narrower field takes the channel's high bits, a wider one the channel shifted up; a
// transparency field is opaque. For the 16 and 32 bits per pixel that checkScreenInfo accepts.
class FbPixelFormat {
public:
    FbPixelFormat() = default;
    explicit FbPixelFormat(const fb_var_screeninfo& var);

    unsigned bytesPerPixel() const { return m_bytesPerPixel; }
    uint32_t pixel(uint8_t red, uint8_t green, uint8_t blue) const
    {
        return m_red.place(red) | m_green.place(green) | m_blue.place(blue) | m_opaque;
    }
    // The pixel's bytesPerPixel bytes as the driver holds them, in the machine's byte order.
    void store(uint32_t pixel, uint8_t* to) const;

private:
    // A channel's place: its top bits (the field's length) shifted to the field.
    struct Field {
        Field() = default;
        explicit Field(const fb_bitfield& field);
        uint32_t place(uint8_t value) const { return static_cast<uint32_t>(value >> m_drop) << m_shift; }
        unsigned m_drop = 8;  // nothing placed
        unsigned m_shift = 0;
    };

    Field m_red, m_green, m_blue;
    uint32_t m_opaque = 0;
    unsigned m_bytesPerPixel = 0;
};

class FbdevDisplay : public DisplayBackend {
public:
    // The largest mapping we make: a framebuffer that needs more is refused.
    static constexpr uint64_t kMaxMapping = uint64_t(1) << 28;

    // Null when the framebuffer cannot be used, with the reason in `error`.
    static std::unique_ptr<FbdevDisplay> open(std::string& error);
    ~FbdevDisplay() override;

    int width() const override { return static_cast<int>(m_var.xres); }
    int height() const override { return static_cast<int>(m_var.yres); }
    void flush(const Bitmap& frame, const Rect& area) override;
    // The framebuffer shows what is written at once.
    void endFrame() override {}

private:
    FbdevDisplay() = default;
    // One row of the frame in the framebuffer's pixels.
    void writeRow(const Color* from, uint8_t* to, int count) const;
    // Puts the text console in graphics mode, if there is one to ask.
    void takeConsole();

    sysio::Fd m_fd;
    sysio::Fd m_console;
    long m_consoleMode = 0;  // the console's mode before, given back at the end
    fb_var_screeninfo m_var{};
    fb_fix_screeninfo m_fix{};
    FbPixelFormat m_format;
    uint8_t* m_memory = nullptr;
    size_t m_length = 0;
    bool m_plain565 = false;  // 16 bits in the frame's own layout: rows are copied as they are
};

extern const DisplayBackendType g_fbdevDisplay;

// Why the driver's screen information cannot be used; null when it can. `mapLength` receives the
// bytes to map. Plain arithmetic over the two records, in 64 bits.
const char* checkScreenInfo(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix, uint64_t& mapLength);
