// A framebuffer driver for FakeKernel: answers the screen information requests and serves its
// memory to mmap. The memory starts filled with kUntouched, so tests see which bytes were written.
#pragma once

#include "fake_kernel.h"

#include <linux/fb.h>
#include <vector>

namespace fake {

class FakeFramebuffer : public FakeDevice {
public:
    static constexpr uint8_t kUntouched = 0xA5;

    // 16 bits: RGB565; 32 bits: XRGB8888. lineLength 0: exactly the visible width.
    FakeFramebuffer(int width, int height, int bitsPerPixel, int lineLength = 0);

    fb_var_screeninfo var{};
    fb_fix_screeninfo fix{};
    std::vector<uint8_t> memory;
    int mappings = 0;

    // The pixel at (x, y) of the visible screen, as the driver holds it.
    uint32_t pixel(int x, int y) const;
    // Bytes that are no longer kUntouched.
    size_t touchedBytes() const;

    int ioctl(int fd, unsigned long request, void* arg) override;
    void* mmap(int fd, size_t len, int prot, int flags, off_t offset) override;
    int munmap(void* addr, size_t len) override;
};

}  // namespace fake
