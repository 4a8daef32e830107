// The device's framebuffer as a display: "/dev/fb0" (under the device root), mapped, 16 or 32 bits
// per pixel. Only the areas that changed are written; rows honour the driver's line length.
#pragma once

#include "lumo/display.h"
#include "platform/kernel.h"

#include <linux/fb.h>
#include <memory>

class FbdevDisplay : public DisplayBackend {
public:
    // Null when the framebuffer cannot be used; the reason is printed on standard output.
    static std::unique_ptr<FbdevDisplay> open();
    ~FbdevDisplay() override;

    int width() const override { return static_cast<int>(m_var.xres); }
    int height() const override { return static_cast<int>(m_var.yres); }
    void flush(const Bitmap& frame, const Rect& area) override;

private:
    FbdevDisplay() = default;
    void writeRow16(const Color* from, uint8_t* to, int count) const;
    void writeRow32(const Color* from, uint8_t* to, int count) const;
    static uint32_t place(uint8_t value8, const fb_bitfield& field);

    sysio::Fd m_fd;
    fb_var_screeninfo m_var{};
    fb_fix_screeninfo m_fix{};
    uint8_t* m_memory = nullptr;
    size_t m_length = 0;
    bool m_plain565 = false;  // 16 bits in the frame's own layout: rows are copied as they are
};
