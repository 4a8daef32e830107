// The board's framebuffer ("/dev/fb0") as kiosker-sim's screen: the camera test writes its picture
// into the framebuffer underneath the GUI, and here that lands in the GUI layer's own frame, in the
// place it would take on the device's panel, and is shown on the display right after (before the
// program next waits), until the GUI repaints that area, as on the device. It answers the screen
// information requests with the display's size and 32 bits a pixel.
#pragma once

#include "fake_kernel.h"
#include "simboard/board_kernel.h"

#include <map>
#include <vector>

class ScreenFramebuffer : public fake::FakeDevice, public simboard::Activity {
public:
    int onOpen(int fd, int flags) override;
    void onClose(int fd) override;
    off_t lseek(int fd, off_t offset, int whence) override;
    // Bytes of XRGB8888 pixels, row after row of the display's width; a write is cut at the end of
    // the screen, and one that starts there fails with ENOSPC, as the kernel's does.
    ssize_t write(int fd, const void* buf, size_t len) override;
    int ioctl(int fd, unsigned long request, void* arg) override;

    int64_t dueAt() const override { return m_shown ? -1 : 0; }
    void run(int64_t now) override;

private:
    size_t screenBytes() const { return m_memory.size(); }

    std::vector<uint8_t> m_memory;  // the panel's XRGB8888 pixels, as last written
    std::map<int, off_t> m_positions;
    bool m_shown = true;
};
