/*
 * Drives a ready descriptor through read, decode and dispatch, keeping the order of the actions.
 * The sink for the layer narrows each point and adds it to the mouse before the cursor follows.
 */
#include "input/source.h"

#include "lumo/cursor.h"
#include "lumo/mouse.h"

#include <cstdint>

void LayerSink::onPoint(const PointInput& point)
{
    MousePoint p;
    p.x = static_cast<int16_t>(point.x);
    p.y = static_cast<int16_t>(point.y);
    p.pressure = static_cast<int16_t>(point.pressure);
    m_pointer.addPoint(p, point.down);
    if (point.fromMouse) Cursor::moveTo(p.x, p.y);
}

int InputSource::onRead(int fd)
{
    switch (readRecords(fd, m_records)) {
    case ReadStatus::RECORDS:
        break;
    case ReadStatus::GONE:
        deviceGone(fd);
        // Leaves at once, as deviceGone may already have closed fd.
        return 0;
    default:
        return 0;
    }
    // Emptied first, so actions of an earlier read are not delivered again.
    m_actions.clear();
    decodeInput(m_records.data(), m_records.size(), m_pointer, m_actions);
    for (const InputAction& action : m_actions) {
        if (action.kind == InputAction::KEY)
            m_sink.onKey(action.key);
        else
            m_sink.onPoint(action.point);
    }
    return 0;
}

void InputSource::onHangup(int fd, short) { deviceGone(fd); }
