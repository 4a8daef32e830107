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
    void writeRow16(const Color* from, uint8_t* to, int count) const;
    void writeRow32(const Color* from, uint8_t* to, int count) const;
    static uint32_t place(uint8_t value8, const fb_bitfield& field);
    // Puts the text console in graphics mode, if there is one to ask.
    void takeConsole();

    sysio::Fd m_fd;
    sysio::Fd m_console;
    long m_consoleMode = 0;  // the console's mode before, given back at the end
    fb_var_screeninfo m_var{};
    fb_fix_screeninfo m_fix{};
    uint8_t* m_memory = nullptr;
    size_t m_length = 0;
    bool m_plain565 = false;  // 16 bits in the frame's own layout: rows are copied as they are
};

extern const DisplayBackendType g_fbdevDisplay;

// Why the driver's screen information cannot be used; null when it can. `mapLength` receives the
// bytes to map. Plain arithmetic over the two records, in 64 bits.
const char* checkScreenInfo(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix, uint64_t& mapLength);
