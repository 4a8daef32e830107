/*
 * Paints a black-box-simple loading text once over the full display, using the name stored by
 * create(), and leaves the screen alone on later paint calls.
 */
#include "shell/dummywindow.h"

#include "lumo/dc.h"
#include "lumo/display.h"
#include "lumo/font.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

DummyWindow::~DummyWindow() { std::free(m_appName); }

int DummyWindow::create(const char* name)
{
    int result = MainWndBase::create(Rect(0, 0, Display::getParam(0), Display::getParam(1)), 5, 0);
    setAutoDelete(true);
    // The window keeps its own copy, so the caller's string may go away; without a name the
    // pointer stays null, which free accepts.
    if (name) m_appName = strdup(name);
    return result;
}

int DummyWindow::onPaint()
{
    // Painted once: the external program draws over it afterwards.
    if (!m_needPaint) return 0;
    PaintDC dc(this);
    Rect client;
    getClientRect(client);
    dc.fillRect(client, 0);
    dc.setTextColor(0xffff);
    dc.selectFont(Font::getFont(LogFont("title", -1)));
    char text[512] = {};
    // A name too long for the buffer is cut, still zero-terminated.
    if (m_appName)
        std::snprintf(text, sizeof text, "Loading %s ...", m_appName);
    else
        std::snprintf(text, sizeof text, "Loading ...");
    dc.drawText(client, text, 0x22);
    m_needPaint = false;
    return 0;
}
