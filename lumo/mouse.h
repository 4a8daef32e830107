// Pointer devices. A device adds the points it reads; the layer turns them into pointer messages
// (MSG_POINTER) for the window under the point. Whether the pointer is pressed is kept here, and
// only here: the input devices say only whether each point is down.
#pragma once

#include <cstdint>

struct MousePoint {
    int16_t x = 0;
    int16_t y = 0;
    int32_t reserved = 0;
    int16_t pressure = 0;
};

class Mouse {
public:
    Mouse() = default;
    virtual ~Mouse() = default;
    virtual int open(const char* path) = 0;

    // A press for the first point while down, moves while it stays down, a release for the first
    // point after that. Points while up make nothing: a move that follows a release is taken for a
    // press by the application's filter. 0, or -1 when the points are not taken.
    int addPoint(MousePoint& point, bool down);
    // 1 (the start) takes the device's points, 0 ignores them.
    void setStatus(int status) { m_status = status; }
    int getStatus() const { return m_status; }

private:
    bool m_down = false;
    int m_status = 1;
};
