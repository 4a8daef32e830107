#include "testfun/camera.h"

#include "common/appids.h"
#include "envstore/syspara.h"
#include "lumo/clock.h"
#include "lumo/dc.h"
#include "lumo/display/fbdev.h"
#include "lumo/guiapp.h"
#include "platform/devroot.h"
#include "platform/kernel.h"
#include "testfun/camera_frame.h"
#include "testfun/camera_regs.h"

#include <linux/fb.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <vector>

static_assert(sizeof(off_t) == 8, "the register window lies beyond a 32-bit file offset");

namespace {

constexpr const char* kVideoNode = "/dev/video0";
constexpr const char* kFramebufferNode = "/dev/fb0";
constexpr const char* kMemNode = "/dev/mem";
constexpr int kOpenTries = 5;
constexpr int kOpenPauseMs = 2000;
constexpr int kFrames = 10;
constexpr int kFrameTimeoutMs = 2000;
constexpr uint32_t kRequestedBuffers = 4;
constexpr uint32_t kFewestBuffers = 2;
constexpr size_t kVariableSize = 50;
constexpr size_t kPixelBytes = 4;  // of the converted frame

struct CaptureMode {
    uint32_t width;
    uint32_t height;
    uint32_t x;  // the picture's place on the screen
    uint32_t y;
    FrameLayout layout;
};

constexpr CaptureMode kCcir656Mode{640, 480, 0, 0, FrameLayout::SemiPlanar};
constexpr CaptureMode kStandardMode{320, 240, 360, 40, FrameLayout::Packed};

struct MappedBuffer {
    void* start;
    size_t length;
};

struct FreeDeleter {
    void operator()(uint8_t* block) const { std::free(block); }
};

// One run's devices, buffers and picture. Everything a run sets up is undone at its end and the
// state starts afresh, so a re-test never touches an earlier run's descriptors or mappings.
struct CaptureState {
    CaptureMode mode = kStandardMode;
    FrameFormat format;  // as the driver reported it
    uint32_t screenWidth = 0;
    uint32_t screenHeight = 0;
    uint64_t screenOrigin = 0;  // the byte of the framebuffer that shows the visible screen's top left
    uint32_t screenLine = 0;    // bytes from one line of the framebuffer to the next
    FbPixelFormat screenPixels;
    bool screenTakesFrame = false;  // the screen's pixels are the converted frame's own
    std::unique_ptr<uint8_t, FreeDeleter> bmp;        // the converted frame
    std::unique_ptr<uint8_t, FreeDeleter> screenRow;  // one of its rows in the framebuffer's pixels
    sysio::Fd framebuffer;                            // written as a stream
    sysio::Fd video;
    std::vector<MappedBuffer> buffers;  // the mapped ones; all the driver granted once set up
    bool streaming = false;
};

CaptureState s_capture;

int xioctl(int fd, unsigned long request, void* arg)
{
    int result;
    do result = sysio::ioctl(fd, request, arg);
    while (result == -1 && errno == EINTR);
    return result;
}

// Reads a boot variable into a cleared buffer. The result of the read; `size` gets the value's length.
int readVariable(const char* name, char (&buffer)[kVariableSize], uint32_t& size)
{
    std::memset(buffer, 0, sizeof buffer);
    size = sizeof buffer;
    return kel_getsyspara(name, buffer, &size);
}

// Chooses the capture mode and prepares the sensor interface's registers.
int enable_device()
{
    sysio::Fd mem(sysio::open(devroot::path(kMemNode).c_str(), O_RDWR));
    if (!mem.valid()) return 1;
    void* window = sysio::mmap(nullptr, CAMERA_REG_WINDOW_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, mem.get(),
                               static_cast<off_t>(CAMERA_REG_WINDOW_BASE));
    if (window == MAP_FAILED) return 1;

    char buffer[kVariableSize];
    uint32_t size = 0;
    readVariable("camera_chip", buffer, size);
    s_capture.mode = std::memcmp(buffer, "ccir656", sizeof "ccir656") == 0 ? kCcir656Mode : kStandardMode;
    if (readVariable("camera_up", buffer, size) == 0) {
        // A longer value arrives cut to the buffer, without its end.
        excute_reg_op(buffer, sizeof buffer, size > sizeof buffer, static_cast<volatile uint8_t*>(window));
    }
    sysio::munmap(window, CAMERA_REG_WINDOW_SIZE);
    return 0;
}

// True when `pixels` are the converted frame's own (blue, green, red, 0 in memory), so that its rows
// go to the screen as they are.
bool holdsFramePixels(const FbPixelFormat& pixels)
{
    if (pixels.bytesPerPixel() != kPixelBytes) return false;
    uint8_t stored[kPixelBytes];
    pixels.store(pixels.pixel(0x33, 0x22, 0x11), stored);
    const uint8_t frame[kPixelBytes] = {0x11, 0x22, 0x33, 0};
    return std::memcmp(stored, frame, kPixelBytes) == 0;
}

// Opens the framebuffer, which the picture is written to as a stream, and reads the visible
// screen's size, its place in the framebuffer and its pixels. A framebuffer that the display could
// not draw on either (another depth, lines shorter than the screen, colour fields outside the
// pixel, a visible screen beyond the memory) is a failure.
int openScreen()
{
    s_capture.framebuffer.reset(sysio::open(devroot::path(kFramebufferNode).c_str(), O_RDWR));
    const sysio::Fd& fb = s_capture.framebuffer;
    fb_var_screeninfo var{};
    fb_fix_screeninfo fix{};
    if (!fb.valid() || sysio::ioctl(fb.get(), FBIOGET_VSCREENINFO, &var) != 0 ||
        sysio::ioctl(fb.get(), FBIOGET_FSCREENINFO, &fix) != 0)
        return 1;
    uint64_t screenBytes = 0;
    if (checkScreenInfo(var, fix, screenBytes) != nullptr) return 1;
    s_capture.screenWidth = var.xres;
    s_capture.screenHeight = var.yres;
    s_capture.screenPixels = FbPixelFormat(var);
    s_capture.screenTakesFrame = holdsFramePixels(s_capture.screenPixels);
    s_capture.screenLine = fix.line_length;
    s_capture.screenOrigin =
        uint64_t{var.yoffset} * fix.line_length + uint64_t{var.xoffset} * s_capture.screenPixels.bytesPerPixel();
    return 0;
}

// The capture node may appear late after power-up: five tries, two seconds apart.
int openVideo()
{
    const std::string path = devroot::path(kVideoNode);
    for (int attempt = 0; attempt < kOpenTries; ++attempt) {
        s_capture.video.reset(sysio::open(path.c_str(), O_RDWR));
        if (s_capture.video.valid()) return 0;
        lumo::clock().sleepMs(kOpenPauseMs);
    }
    return 1;
}

// Asks for YUYV at the mode's size and keeps what the driver reports: it may adjust the size and
// the line length, and it delivers what it reports.
int setFormat()
{
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = s_capture.mode.width;
    format.fmt.pix.height = s_capture.mode.height;
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
    if (xioctl(s_capture.video.get(), VIDIOC_S_FMT, &format) != 0) return 1;
    s_capture.format = frame_format(format.fmt.pix, s_capture.mode.layout);
    return s_capture.format.width > 0 && s_capture.format.height > 0 ? 0 : 1;
}

int allocatePicture()
{
    uint64_t bytes = uint64_t{s_capture.format.width} * s_capture.format.height * kPixelBytes;
    if (bytes > SIZE_MAX) return 1;
    s_capture.bmp.reset(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes))));
    s_capture.screenRow.reset(
        static_cast<uint8_t*>(std::malloc(size_t{s_capture.format.width} * s_capture.screenPixels.bytesPerPixel())));
    return s_capture.bmp && s_capture.screenRow ? 0 : 1;
}

int init_mmap()
{
    const int video = s_capture.video.get();
    v4l2_requestbuffers request{};
    request.count = kRequestedBuffers;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (xioctl(video, VIDIOC_REQBUFS, &request) != 0) return 1;
    if (request.count < kFewestBuffers) return 1;
    s_capture.buffers.reserve(request.count);
    for (uint32_t index = 0; index < request.count; ++index) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = index;
        if (xioctl(video, VIDIOC_QUERYBUF, &buffer) != 0) return 1;
        if (buffer.length < frame_bytes(s_capture.format)) return 1;  // too short for the picture
        void* start = sysio::mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, video,
                                  static_cast<off_t>(buffer.m.offset));
        if (start == MAP_FAILED) return 1;
        s_capture.buffers.push_back({start, buffer.length});
    }
    return 0;
}

int open_device()
{
    if (openScreen() != 0) return 1;
    if (openVideo() != 0 || setFormat() != 0 || allocatePicture() != 0) return 1;
    return init_mmap();
}

int start_capturing()
{
    const int video = s_capture.video.get();
    for (uint32_t index = 0; index < s_capture.buffers.size(); ++index) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = index;
        if (xioctl(video, VIDIOC_QBUF, &buffer) != 0) return 1;
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(video, VIDIOC_STREAMON, &type) != 0) return 1;
    s_capture.streaming = true;
    return 0;
}

int writeAll(int fd, const uint8_t* bytes, size_t length)
{
    while (length > 0) {
        ssize_t written = sysio::write(fd, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return 1;
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return 0;
}

// `count` pixels of the converted frame (blue, green, red, 0) in the framebuffer's pixels.
void toScreenPixels(const uint8_t* bgrx, uint32_t count, uint8_t* to)
{
    const FbPixelFormat& pixels = s_capture.screenPixels;
    for (uint32_t i = 0; i < count; ++i, bgrx += kPixelBytes, to += pixels.bytesPerPixel())
        pixels.store(pixels.pixel(bgrx[2], bgrx[1], bgrx[0]), to);
}

// Writes the picture row by row at the mode's place on the screen, cut to the visible screen.
int showPicture()
{
    const CaptureMode& mode = s_capture.mode;
    const FrameFormat& format = s_capture.format;
    if (mode.x >= s_capture.screenWidth) return 0;
    const uint32_t shown = std::min(format.width, s_capture.screenWidth - mode.x);
    const unsigned bytesPerPixel = s_capture.screenPixels.bytesPerPixel();
    const int fb = s_capture.framebuffer.get();
    for (uint32_t row = 0; row < format.height && mode.y + row < s_capture.screenHeight; ++row) {
        const uint8_t* pixels = s_capture.bmp.get() + size_t{row} * format.width * kPixelBytes;
        if (!s_capture.screenTakesFrame) {
            toScreenPixels(pixels, shown, s_capture.screenRow.get());
            pixels = s_capture.screenRow.get();
        }
        const off_t position = static_cast<off_t>(s_capture.screenOrigin +
                                                  uint64_t{mode.y + row} * s_capture.screenLine +
                                                  uint64_t{mode.x} * bytesPerPixel);
        if (sysio::lseek(fb, position, SEEK_SET) != position) return 1;
        if (writeAll(fb, pixels, size_t{shown} * bytesPerPixel) != 0) return 1;
    }
    return 0;
}

int draw_frame(const MappedBuffer& buffer)
{
    if (convert_frame(static_cast<const uint8_t*>(buffer.start), buffer.length, s_capture.format,
                      s_capture.bmp.get()) != 0)
        return 1;
    return showPicture();
}

int read_frame()
{
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (xioctl(s_capture.video.get(), VIDIOC_DQBUF, &buffer) != 0) return 1;
    if (buffer.index >= s_capture.buffers.size()) return 1;  // no buffer of ours: the frame is unusable
    if (draw_frame(s_capture.buffers[buffer.index]) != 0) return 1;
    return xioctl(s_capture.video.get(), VIDIOC_QBUF, &buffer) == 0 ? 0 : 1;
}

int mainloop()
{
    for (int frame = 0; frame < kFrames;) {
        pollfd ready{s_capture.video.get(), POLLIN, 0};
        int result = sysio::poll(&ready, 1, kFrameTimeoutMs);
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) return 1;  // an error, or no frame within the time-out
        if (read_frame() != 0) return 1;
        ++frame;
    }
    return 0;
}

int stop_capturing()
{
    s_capture.streaming = false;
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    return xioctl(s_capture.video.get(), VIDIOC_STREAMOFF, &type) == 0 ? 0 : 1;
}

int uninit_device()
{
    int result = 0;
    for (const MappedBuffer& buffer : s_capture.buffers)
        if (sysio::munmap(buffer.start, buffer.length) != 0) result = 1;
    s_capture.buffers.clear();
    return result;
}

int close_devices()
{
    int result = sysio::close(s_capture.framebuffer.release()) == 0 ? 0 : 1;
    if (sysio::close(s_capture.video.release()) != 0) result = 1;
    return result;
}

// Undoes what a failed run left set up, in reverse order, and starts the state afresh.
void release()
{
    if (s_capture.streaming) stop_capturing();
    uninit_device();
    s_capture = CaptureState{};
}

// The last frame, as much of it as the screen shows, for the GUI to keep on the screen.
Bitmap lastFrame()
{
    const CaptureMode& mode = s_capture.mode;
    const FrameFormat& format = s_capture.format;
    const int width = static_cast<int>(std::min(format.width, s_capture.screenWidth - std::min(mode.x, s_capture.screenWidth)));
    const int height =
        static_cast<int>(std::min(format.height, s_capture.screenHeight - std::min(mode.y, s_capture.screenHeight)));
    Bitmap picture(width, height);
    for (int y = 0; y < picture.height(); ++y) {
        const uint8_t* bgrx = s_capture.bmp.get() + size_t{format.width} * kPixelBytes * static_cast<size_t>(y);
        for (int x = 0; x < picture.width(); ++x, bgrx += kPixelBytes)
            picture.setPixel(x, y, rgb565(bgrx[2], bgrx[1], bgrx[0]));
    }
    return picture;
}

// Leaves the last frame up in a window of the GUI, which would otherwise paint over it.
void keepLastFrame()
{
    if (!theGuiApp()) return;  // the test run on its own
    Bitmap picture = lastFrame();
    if (picture.isEmpty()) return;
    auto* window = new CameraPictureWnd(std::move(picture));
    window->create(static_cast<int>(s_capture.mode.x), static_cast<int>(s_capture.mode.y));
}

int test()
{
    int result = 1;
    if (enable_device() == 0 && open_device() == 0 && start_capturing() == 0 && mainloop() == 0 &&
        stop_capturing() == 0 && uninit_device() == 0)
        result = close_devices();
    if (result == 0) keepLastFrame();
    release();
    return result;
}

}  // namespace

int TestCamera::execute(Log*) { return test() == 0 ? TEST_ASK : TEST_FAILED; }

int CameraPictureWnd::create(int x, int y)
{
    // Shown, and taking no keys: the question's box above it takes them.
    const int result =
        MainWndBase::create(Rect(x, y, x + m_picture.width(), y + m_picture.height()), WS_VISIBLE, WND_ID_PICTURE);
    setAutoDelete(true);
    return result;
}

int CameraPictureWnd::onPaint()
{
    PaintDC dc(this);
    dc.drawBitmap(0, 0, &m_picture);
    return 0;
}
