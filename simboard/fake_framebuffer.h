// A framebuffer driver for FakeKernel: answers the screen information requests, serves its memory
// to mmap and, as a byte stream, to lseek and write. The memory starts filled with kUntouched, so
// tests see which bytes were written.
#pragma once

#include "fake_kernel.h"

#include <linux/fb.h>
#include <map>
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

    // Shows the visible screen from (x, y) of a virtual screen that many lines taller, in memory of
    // that size, all of it kUntouched; the lines must hold x more pixels.
    void pan(int x, int y);
    // The pixel at (x, y) of the visible screen, as the driver holds it.
    uint32_t pixel(int x, int y) const;
    // Bytes that are no longer kUntouched.
    size_t touchedBytes() const;

    int onOpen(int fd, int flags) override;
    void onClose(int fd) override;
    // As the kernel's framebuffer: a write is cut at the end of the memory, and one that starts
    // there fails with ENOSPC.
    off_t lseek(int fd, off_t offset, int whence) override;
    ssize_t write(int fd, const void* buf, size_t len) override;
    int ioctl(int fd, unsigned long request, void* arg) override;
    void* mmap(int fd, size_t len, int prot, int flags, off_t offset) override;
    int munmap(void* addr, size_t len) override;

private:
    std::map<int, off_t> m_positions;  // per open descriptor
};

}  // namespace fake
