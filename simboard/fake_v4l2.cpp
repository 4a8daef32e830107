/*
 * Simulates a streaming capture device whose buffers move from the caller to m_queued, are filled
 * with colour bars, wait in m_done and return to the caller on dequeue. The expected order is
 * S_FMT, REQBUFS, QUERYBUF and mmap, QBUF, then STREAMON; queueing may also go on while streaming.
 * deliver() runs after each step that can change the queues, moving frames on and refreshing the
 * descriptor's readability. Requests are recorded before they are checked, so a refusal can be
 * marked on its own entry.
 */
#include "fake_v4l2.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <sys/mman.h>

namespace fake {

namespace {

constexpr size_t kPage = 4096;

// Rounds up to whole pages: 5000 becomes 8192, while 4096 stays 4096.
size_t roundToPages(size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

std::string fourcc(uint32_t code)
{
    std::string text;
    // The first character sits in the lowest byte, so the shift goes upwards.
    for (int shift = 0; shift < 32; shift += 8) text += static_cast<char>((code >> shift) & 0xff);
    return text;
}

}  // namespace

// A buffer's memory, placed so that its last byte lies right before an inaccessible page.
struct FakeV4l2::Buffer {
    // One page is added for the guard. For 5000 bytes the region is 8192 + 4096 = 12288 and start
    // is 3192, so the data ends at 8192, where the guard begins; touching one byte beyond the
    // buffer faults at once. The start is page-aligned only when the length is a multiple of the
    // page size.
    explicit Buffer(size_t bytes) : length(bytes), regionSize(roundToPages(bytes) + kPage)
    {
        region = static_cast<uint8_t*>(::mmap(nullptr, regionSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ::mprotect(region + regionSize - kPage, kPage, PROT_NONE);
        start = region + regionSize - kPage - length;
    }
    ~Buffer() { ::munmap(region, regionSize); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    size_t length;
    size_t regionSize;
    uint8_t* region;
    uint8_t* start;
    bool mapped = false;
};

const FakeV4l2::Yuv FakeV4l2::kBars[8] = {
    {235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
    {106, 202, 222}, {81, 90, 240},  {41, 240, 110}, {16, 128, 128},
};

// Needs x < width to stay within the eight bars. At width 640 each bar is 80 pixels wide: x 79
// gives 0, 80 gives 1 and 639 gives 7.
int FakeV4l2::barAt(uint32_t x, uint32_t width) { return static_cast<int>(uint64_t{x} * 8 / width); }

// Both are defined here, where Buffer is complete, because destroying the unique_ptrs in m_buffers
// needs the full type.
FakeV4l2::FakeV4l2() = default;
FakeV4l2::~FakeV4l2() = default;

void FakeV4l2::record(std::string what)
{
    if (keepsHistory()) requests.push_back(std::move(what));
}

void FakeV4l2::markRefused()
{
    // Marks the newest entry, so record() must have run for the same request, with nothing
    // recorded in between.
    if (keepsHistory()) requests.back() += " (refused)";
}

int FakeV4l2::mapped() const
{
    return static_cast<int>(std::count_if(m_buffers.begin(), m_buffers.end(), [](const auto& b) { return b->mapped; }));
}

int FakeV4l2::onOpen(int fd, int)
{
    m_fd = fd;
    ++opens;
    record("open");
    return 0;
}

void FakeV4l2::onClose(int)
{
    record("close");
    m_streaming = false;
    m_queued.clear();
    m_done.clear();
    // Mapped buffers outlive the descriptor, as with a real driver.
    if (mapped() == 0) freeBuffers();
    m_fd = -1;
}

int FakeV4l2::ioctl(int, unsigned long request, void* arg)
{
    // With interruptions at 2, two calls fail with EINTR and the third is answered, after which
    // the count starts again. Interrupted calls are not recorded and change nothing, so the caller
    // can simply repeat them.
    if (m_pendingInterruptions < interruptions) {
        ++m_pendingInterruptions;
        ++interrupted;
        errno = EINTR;
        return -1;
    }
    m_pendingInterruptions = 0;
    return answer(request, arg);
}

int FakeV4l2::answer(unsigned long request, void* arg)
{
    switch (request) {
    case VIDIOC_S_FMT:
        return setFormat(*static_cast<v4l2_format*>(arg));
    case VIDIOC_REQBUFS:
        return requestBuffers(*static_cast<v4l2_requestbuffers*>(arg));
    case VIDIOC_QUERYBUF:
        return queryBuffer(*static_cast<v4l2_buffer*>(arg));
    case VIDIOC_QBUF:
        return queueBuffer(*static_cast<v4l2_buffer*>(arg));
    case VIDIOC_DQBUF:
        return dequeueBuffer(*static_cast<v4l2_buffer*>(arg));
    case VIDIOC_STREAMON:
    case VIDIOC_STREAMOFF: {
        bool on = request == VIDIOC_STREAMON;
        record(on ? "STREAMON" : "STREAMOFF");
        if (*static_cast<int*>(arg) != V4L2_BUF_TYPE_VIDEO_CAPTURE) {
            markRefused();
            errno = EINVAL;
            return -1;
        }
        m_streaming = on;
        // stallAfter thus counts frames for each stream separately. m_frames is left alone, so the
        // bars move on from where they were.
        if (on) m_delivered = 0;
        if (!on) {
            // Stopping takes every buffer out of both queues, finished frames included; they must
            // be queued again before another stream can deliver.
            m_queued.clear();
            m_done.clear();
        }
        // On start this fills buffers queued beforehand; on stop it clears readability.
        deliver();
        return 0;
    }
    default:
        record("unknown request");
        errno = ENOTTY;
        return -1;
    }
}

int FakeV4l2::setFormat(v4l2_format& format)
{
    v4l2_pix_format& pix = format.fmt.pix;
    record("S_FMT " + std::to_string(pix.width) + "x" + std::to_string(pix.height) + " " +
                       fourcc(pix.pixelformat));
    // The buffers were sized for the old format, so it cannot change while they exist. REQBUFS
    // with a count of 0 frees them first.
    if (format.type != V4L2_BUF_TYPE_VIDEO_CAPTURE || !m_buffers.empty()) {
        markRefused();
        errno = format.type != V4L2_BUF_TYPE_VIDEO_CAPTURE ? EINVAL : EBUSY;
        return -1;
    }
    if (reportedWidth) pix.width = reportedWidth;
    if (reportedHeight) pix.height = reportedHeight;
    // The reply names YUYV whatever was asked for, and the caller must use the returned values.
    // 640x480 without overrides gives 1280 bytes per line and a sizeimage of 614400.
    pix.pixelformat = V4L2_PIX_FMT_YUYV;
    pix.field = V4L2_FIELD_NONE;
    pix.bytesperline = bytesPerLine ? bytesPerLine : pix.width * 2;
    pix.sizeimage = pix.bytesperline * pix.height;
    m_format = pix;
    return 0;
}

int FakeV4l2::requestBuffers(v4l2_requestbuffers& request)
{
    record("REQBUFS " + std::to_string(request.count));
    // Reallocating would pull memory from under a running stream or a caller's mapping, so both
    // give EBUSY.
    if (request.type != V4L2_BUF_TYPE_VIDEO_CAPTURE || request.memory != V4L2_MEMORY_MMAP || m_streaming ||
        mapped() > 0) {
        markRefused();
        errno = request.type != V4L2_BUF_TYPE_VIDEO_CAPTURE || request.memory != V4L2_MEMORY_MMAP ? EINVAL : EBUSY;
        return -1;
    }
    freeBuffers();
    // The caller may be granted fewer buffers than it asked for, and reads the number back from
    // the request.
    request.count = std::min(request.count, grantedBuffers);
    size_t length = bufferLength ? bufferLength : m_format.sizeimage;
    for (uint32_t i = 0; i < request.count; ++i) m_buffers.push_back(std::make_unique<Buffer>(length));
    return 0;
}

void FakeV4l2::describe(uint32_t index, v4l2_buffer& buffer) const
{
    buffer.index = index;
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.length = static_cast<uint32_t>(m_buffers[index]->length);
    // The offset is a token that mmap() compares against, not a place in one shared region.
    // Buffers of 5000 bytes get 0, 8192 and 16384.
    buffer.m.offset = static_cast<uint32_t>(index * roundToPages(m_buffers[index]->length));
}

int FakeV4l2::queryBuffer(v4l2_buffer& buffer)
{
    record("QUERYBUF " + std::to_string(buffer.index));
    if (buffer.index >= m_buffers.size() || static_cast<int>(buffer.index) == failQueryIndex) {
        markRefused();
        errno = EINVAL;
        return -1;
    }
    describe(buffer.index, buffer);
    return 0;
}

int FakeV4l2::queueBuffer(const v4l2_buffer& buffer)
{
    record("QBUF " + std::to_string(buffer.index));
    // A buffer waiting or already filled still belongs to the driver; queueing it twice would let
    // one memory area hold two frames.
    bool owned = std::find(m_queued.begin(), m_queued.end(), buffer.index) != m_queued.end() ||
                 std::find(m_done.begin(), m_done.end(), buffer.index) != m_done.end();
    if (buffer.index >= m_buffers.size() || owned || buffer.type != V4L2_BUF_TYPE_VIDEO_CAPTURE ||
        buffer.memory != V4L2_MEMORY_MMAP) {
        markRefused();
        errno = EINVAL;
        return -1;
    }
    m_queued.push_back(buffer.index);
    deliver();
    return 0;
}

int FakeV4l2::dequeueBuffer(v4l2_buffer& buffer)
{
    // An empty queue fails at once instead of blocking.
    if (m_done.empty()) {
        record("DQBUF (refused)");
        errno = EAGAIN;
        return -1;
    }
    uint32_t index = m_done.front();
    m_done.pop_front();
    describe(index, buffer);
    buffer.bytesused = static_cast<uint32_t>(m_buffers[index]->length);
    buffer.field = V4L2_FIELD_NONE;
    buffer.flags = V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_DONE;
    buffer.sequence = static_cast<uint32_t>(m_dequeued);
    // For the chosen frame the reported index is one past the last valid one, 4 with four buffers.
    // The real buffer has left m_done, so it is in neither queue.
    if (m_dequeued++ == badIndexFrame) buffer.index = static_cast<uint32_t>(m_buffers.size());
    record("DQBUF " + std::to_string(buffer.index));
    deliver();
    return 0;
}

bool FakeV4l2::deliverFrame()
{
    if (!m_streaming || m_queued.empty() || (stallAfter >= 0 && m_delivered >= stallAfter)) return false;
    // Filled before m_frames goes up, so the first frame shows the bars unshifted. Buffers are
    // used in the order they were queued.
    fill(*m_buffers[m_queued.front()]);
    m_done.push_back(m_queued.front());
    m_queued.pop_front();
    ++m_delivered;
    ++m_frames;
    if (m_fd >= 0) setReadable(m_fd, true);
    return true;
}

void FakeV4l2::deliver()
{
    // Each pass takes one buffer from m_queued, so the loop ends. With framesOnDemand, frames come
    // only from direct calls to deliverFrame().
    if (!framesOnDemand)
        while (deliverFrame()) {
        }
    // A frame taken while others wait leaves the descriptor readable; after a close there is none
    // to update.
    if (m_fd >= 0) setReadable(m_fd, m_streaming && !m_done.empty());
}

void FakeV4l2::fill(Buffer& buffer) const
{
    // Two pixels share one pair of chroma values, so an odd last column is left as padding instead
    // of being written past the line.
    const uint32_t width = m_format.width & ~1u;
    const uint32_t height = m_format.height;
    const size_t line = m_format.bytesperline;
    if (width == 0) return;
    // Pixel x shows what pixel x - shift showed in the first frame; pairs keep their place.
    const uint32_t shift = static_cast<uint32_t>(uint64_t{barShift} * m_frames % width) & ~1u;
    // Adding width first keeps the unsigned subtraction from wrapping. With barShift 8, frame 3
    // and width 640 the shift is 24, so x 10 looks up 626, bar 7.
    auto barOf = [&](uint32_t x) -> const Yuv& { return kBars[barAt((x + width - shift) % width, width)]; };
    std::memset(buffer.start, 0xEE, buffer.length);  // padding shows as a colour of its own
    if (semiPlanar) {
        // The line is split evenly between a luma plane and an interleaved chroma plane of full
        // height. With 1280 bytes per line and 480 rows, chroma starts at 640 * 480 = 307200 and
        // ends at 614400, the same size as the packed layout.
        const size_t planeLine = line / 2;
        uint8_t* chromaPlane = buffer.start + planeLine * height;
        for (uint32_t row = 0; row < height; ++row)
            for (uint32_t x = 0; x < width; x += 2) {
                const Yuv& bar = barOf(x);
                buffer.start[row * planeLine + x] = buffer.start[row * planeLine + x + 1] = bar.y;
                chromaPlane[row * planeLine + x] = bar.u;
                chromaPlane[row * planeLine + x + 1] = bar.v;
            }
        return;
    }
    for (uint32_t row = 0; row < height; ++row)
        for (uint32_t x = 0; x < width; x += 2) {
            const Yuv& bar = barOf(x);
            // Packed pixels take two bytes each, so a pair starts at x * 2 and fills four: Y, U,
            // Y, V.
            uint8_t* pair = buffer.start + row * line + x * 2;
            pair[0] = bar.y;
            pair[1] = bar.u;
            pair[2] = bar.y;
            pair[3] = bar.v;
        }
}

void* FakeV4l2::mmap(int, size_t len, int, int flags, off_t offset)
{
    for (uint32_t index = 0; index < m_buffers.size(); ++index) {
        Buffer& buffer = *m_buffers[index];
        if (offset != static_cast<off_t>(index * roundToPages(buffer.length))) continue;
        // The offset picks the buffer; the mapping must then be shared, of the exact length and
        // the only one. Anything else falls through to the refusal.
        if (len != buffer.length || !(flags & MAP_SHARED) || buffer.mapped) break;
        buffer.mapped = true;
        record("mmap " + std::to_string(index));
        return buffer.start;
    }
    record("mmap (refused)");
    errno = EINVAL;
    return MAP_FAILED;
}

int FakeV4l2::munmap(void* addr, size_t len)
{
    for (uint32_t index = 0; index < m_buffers.size(); ++index) {
        Buffer& buffer = *m_buffers[index];
        if (buffer.start != addr || !buffer.mapped || len != buffer.length) continue;
        buffer.mapped = false;
        record("munmap " + std::to_string(index));
        // After a close, the last unmapping frees the memory that onClose() had to leave in place.
        if (m_fd < 0 && mapped() == 0) freeBuffers();
        return 0;
    }
    record("munmap (refused)");
    errno = EINVAL;
    return -1;
}

void FakeV4l2::freeBuffers()
{
    // The queues hold indexes into m_buffers, so they must be emptied with it.
    m_buffers.clear();
    m_queued.clear();
    m_done.clear();
}

}  // namespace fake
