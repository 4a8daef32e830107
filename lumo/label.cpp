/*
 * Keeps a text with its colours and alignment and draws it from those fields on each paint. The
 * colour and alignment setters request a repaint themselves; setText() does so only when `redraw`
 * is true.
 */
#include "lumo/label.h"

#include "lumo/dc.h"
#include "lumo/sysconf.h"

Label::Label() : m_align(DT_LEFT | DT_VCENTER), m_textColor(SysConf::getColor(SysConf::TEXT))
{
    setAcceptsFocus(false);
}

void Label::setText(const char* text, bool redraw)
{
    m_text = text ? text : "";
    if (redraw) invalidateRect();
}

void Label::setAlignFlag(unsigned flags)
{
    m_align = flags;
    invalidateRect();
}

void Label::setBackColor(Color color)
{
    // Nothing sets this back, so the label paints its own background from here on.
    m_filled = true;
    setBackgroundColor(color);
    invalidateRect();
}

void Label::setTextColor(Color color)
{
    m_textColor = color;
    invalidateRect();
}

int Label::onPaint()
{
    PaintDC dc(this);
    Rect client;
    getClientRect(client);
    if (m_filled)
        dc.fillRect(client, backgroundColor());
    else
        redrawBackground(dc, client, this);
    dc.setTextColor(m_textColor);
    dc.drawText(client, m_text.c_str(), m_align | (isStyle(LS_WRAP) ? unsigned{DT_WORDBREAK} : 0u));
    return 0;
}
