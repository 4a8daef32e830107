#include "input/source.h"

#include "lumo/cursor.h"
#include "lumo/guiapp.h"
#include "lumo/guirt.h"
#include "lumo/keys.h"
#include "lumo/mouse.h"
#include "platform/kernel.h"

#include <cstdint>

void LayerSink::onKey(const KeyInput& key)
{
    int virtualKey = m_keyMap(key);
    if (virtualKey == 0) return;
    if (GuiRT* rt = GuiRT::instance()) rt->deliverKeyEvent(virtualKey, key.value == 0 ? KEYFLAG_UP : KEYFLAG_DOWN);
}

void LayerSink::onPoint(const PointInput& point)
{
    MousePoint p;
    p.x = static_cast<int16_t>(point.x);
    p.y = static_cast<int16_t>(point.y);
    p.pressure = static_cast<int16_t>(point.pressure);
    m_pointer.addPoint(p, point.down);
    if (point.fromMouse) Cursor::moveTo(p.x, p.y);
}

int InputSource::open(int fd)
{
    close();
    GuiApp* app = theGuiApp();
    if (fd < 0 || !app || app->msgLoop().registerHandler(fd, this) != 0) {
        if (fd >= 0) sysio::close(fd);
        return -1;
    }
    m_fd = fd;
    return 0;
}

void InputSource::close()
{
    if (m_fd < 0) return;
    if (GuiApp* app = theGuiApp()) app->msgLoop().unregisterHandler(m_fd);
    sysio::close(m_fd);
    m_fd = -1;
}

int InputSource::onRead(int fd)
{
    switch (readRecords(fd, m_records)) {
    case ReadStatus::RECORDS:
        break;
    case ReadStatus::GONE:
        close();
        return 0;
    default:
        return 0;
    }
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

void InputSource::onHangup(int, short)
{
    // The loop has let go of the descriptor already; closing it is ours.
    sysio::close(m_fd);
    m_fd = -1;
}
