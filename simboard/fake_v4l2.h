// A video capture driver (memory-mapped streaming) for FakeKernel, delivering frames of colour bars.
//
// Frames arrive at once: while streaming, every queued buffer is filled and ready to dequeue, until
// the camera stalls. A camera with a pace of its own (the simulated board's) delivers them one at a
// time when told to instead. Each buffer ends right before an inaccessible page, so that reading past
// its length faults.
#pragma once

#include "fake_kernel.h"

#include <linux/videodev2.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace fake {

class FakeV4l2 : public FakeDevice {
public:
    struct Yuv {
        uint8_t y, u, v;
    };
    // Left to right: white, yellow, cyan, green, magenta, red, blue, black.
    static const Yuv kBars[8];
    // The bar shown at column x of a picture `width` pixels wide.
    static int barAt(uint32_t x, uint32_t width);

    FakeV4l2();
    ~FakeV4l2() override;

    // How the driver behaves; set before the capture starts.
    uint32_t reportedWidth = 0;   // the size it sets instead of the one asked for; 0: as asked
    uint32_t reportedHeight = 0;
    uint32_t bytesPerLine = 0;    // 0: width * 2
    uint32_t bufferLength = 0;    // 0: bytes per line * height
    uint32_t grantedBuffers = 4;  // at most
    bool semiPlanar = false;      // frames as a plane of luma, then a plane of chroma pairs
    int failQueryIndex = -1;      // QUERYBUF of this index is refused
    int badIndexFrame = -1;       // this dequeue (counted from 0) reports an index out of range
    int stallAfter = -1;          // frames a stream delivers before the camera stops; -1: never
    uint32_t barShift = 0;        // pixels the bars move to the right from one frame to the next
    bool framesOnDemand = false;  // frames come with deliverFrame() only
    int interruptions = 0;        // every request first fails this many times with EINTR

    // What happened: requests answered (refused ones marked), mappings, unmappings and closes,
    // e.g. "S_FMT 320x240 YUYV", "REQBUFS 4", "QUERYBUF 0", "mmap 0", "QBUF 0", "STREAMON",
    // "DQBUF 0", "STREAMOFF", "munmap 0", "close".
    std::vector<std::string> requests;
    int interrupted = 0;
    int opens = 0;
    // Buffers mapped now.
    int mapped() const;
    // The format in force.
    const v4l2_pix_format& format() const { return m_format; }
    bool streaming() const { return m_streaming; }
    // Fills the first queued buffer with the next frame, while streaming and not stalled; whether
    // it did.
    bool deliverFrame();

    int onOpen(int fd, int flags) override;
    void onClose(int fd) override;
    int ioctl(int fd, unsigned long request, void* arg) override;
    void* mmap(int fd, size_t len, int prot, int flags, off_t offset) override;
    int munmap(void* addr, size_t len) override;

private:
    struct Buffer;

    // Adds to `requests` while the history is kept; markRefused() marks the one just added.
    void record(std::string what);
    void markRefused();
    int answer(unsigned long request, void* arg);
    int setFormat(v4l2_format& format);
    int requestBuffers(v4l2_requestbuffers& request);
    int queryBuffer(v4l2_buffer& buffer);
    int queueBuffer(const v4l2_buffer& buffer);
    int dequeueBuffer(v4l2_buffer& buffer);
    void describe(uint32_t index, v4l2_buffer& buffer) const;
    // Fills the queued buffers while streaming and the camera runs; updates readiness.
    void deliver();
    void fill(Buffer& buffer) const;
    void freeBuffers();

    v4l2_pix_format m_format{};
    std::vector<std::unique_ptr<Buffer>> m_buffers;
    std::deque<uint32_t> m_queued;
    std::deque<uint32_t> m_done;
    bool m_streaming = false;
    int m_delivered = 0;  // in this stream
    uint32_t m_frames = 0;  // in all, for the bars' place
    int m_dequeued = 0;
    int m_pendingInterruptions = 0;
    int m_fd = -1;
};

}  // namespace fake
