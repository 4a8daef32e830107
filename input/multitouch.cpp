#include "input/multitouch.h"

#include "lumo/guirt.h"
#include "platform/devroot.h"
#include "platform/kernel.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>

namespace {

constexpr size_t kRecordsPerRead = 64;
// Reads in one call: enough for what piles up between two loop steps, and a device that never runs
// dry still lets the loop go on.
constexpr int kReadsPerCall = 8;

uint16_t wordAt(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

}  // namespace

void decodeTsRecords(const uint8_t* bytes, size_t length, std::vector<MousePoint>& out)
{
    for (size_t at = 0; at + kTsRecordSize <= length; at += kTsRecordSize) {
        MousePoint point;
        point.pressure = static_cast<int16_t>(wordAt(bytes + at));
        point.x = static_cast<int16_t>(wordAt(bytes + at + 2));
        point.y = static_cast<int16_t>(wordAt(bytes + at + 4));
        out.push_back(point);
    }
}

MultiTouchScreen::~MultiTouchScreen() { close(); }

MultiTouchScreen* MultiTouchScreen::getTs()
{
    static MultiTouchScreen s_ts;
    return &s_ts;
}

int MultiTouchScreen::open(const char* path)
{
    close();
    std::string node = devroot::path(path);
    int fd = sysio::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::printf("Cannot open %s, error = %s.\n", node.c_str(), std::strerror(errno));
        return -1;
    }
    GuiRT* rt = GuiRT::instance();
    if (!rt || rt->msgLoop().registerHandler(fd, &m_handler) != 0) {
        sysio::close(fd);
        return -1;
    }
    m_fd = fd;
    return 0;
}

void MultiTouchScreen::close()
{
    if (m_fd == -1) return;
    // While the descriptor is open no other handler can have its number: unregistering is safe on
    // whatever loop is running, and there is nothing to unregister once the runtime is gone.
    if (GuiRT* rt = GuiRT::instance()) rt->msgLoop().unregisterHandler(m_fd);
    sysio::close(m_fd);
    m_fd = -1;
    std::puts("[MultiTouchScreen] ----close()-------------------");
}

MultiTouchScreen::FilterFunc MultiTouchScreen::filter(FilterFunc func)
{
    FilterFunc previous = m_filterFunc;
    m_filterFunc = func;
    return previous;
}

void MultiTouchScreen::deliverMousePoint(MousePoint& point)
{
    if (m_filterFunc && m_filterFunc(point)) {
        std::puts("[MultiTouchScreen] m_filterFunc !=NULL ");
        return;
    }
    addPoint(point, point.pressure > m_pressureThreshold);
}

int MultiTouchScreen::TsReadHandler::onRead(int fd)
{
    uint8_t buffer[kRecordsPerRead * kTsRecordSize];
    std::vector<MousePoint> points;
    for (int reads = 0; reads < kReadsPerCall && m_ts.m_fd == fd; ++reads) {
        ssize_t length = sysio::read(fd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR) continue;
        if (length == 0 || (length < 0 && errno == ENODEV)) {
            m_ts.close();  // gone: it would poll readable for ever
            break;
        }
        if (length < 0) break;  // nothing more now
        points.clear();
        decodeTsRecords(buffer, static_cast<size_t>(length), points);
        for (MousePoint& point : points) m_ts.deliverMousePoint(point);
    }
    return 0;
}

void MultiTouchScreen::TsReadHandler::onHangup(int fd, short)
{
    if (m_ts.m_fd == fd) m_ts.close();
}
