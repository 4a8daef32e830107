/*
 * Turns a device's stream of up and down points into press, move and release messages by comparing
 * each point with the state before it.
 */
#include "lumo/mouse.h"

#include "lumo/guiapp.h"

int Mouse::addPoint(MousePoint& point, bool down)
{
    GuiApp* app = theGuiApp();
    if (m_status == 0 || !app) return -1;
    unsigned kind;
    if (down)
        kind = m_down ? MOUSE_MOVE : MOUSE_PRESS;
    else if (m_down)
        kind = MOUSE_RELEASE;
    else
        return 0;
    m_down = down;
    LUMOMessage msg;
    msg.id = MSG_POINTER;
    msg.param1 = packPoint(point.x, point.y);
    msg.param2 = static_cast<int>(kind);
    return app->addMsg(msg);
}
