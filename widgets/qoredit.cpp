/*
 * Gives the edit box its own background colour and hides its text while it is disabled. create
 * decides by ES_OWN_BACKGROUND whether onDrawBackground fills with m_editBgColor or leaves the job
 * to Edit.
 */
#include "widgets/qoredit.h"

#include "lumo/dc.h"
#include "lumo/sysconf.h"

QorEdit::QorEdit() : m_editBgColor(SysConf::getColor(SysConf::EDIT)) {}

int QorEdit::create(WndBase* parent, const Rect& rect, unsigned style)
{
    bool ownBackground = style & ES_OWN_BACKGROUND;
    // Added before WndBase::create, which receives the complete style.
    if (ownBackground) style |= WS_TRANSPARENT;
    int result = WndBase::create(parent, rect, style);
    if (result == 0 && ownBackground) {
        setTextColor(0xFFFF);
        m_editBgColor = 0x0000;
    }
    return result;
}

void QorEdit::setEditBGColor(Color color)
{
    m_editBgColor = color;
    invalidateRect();
}

int QorEdit::onDrawBackground(DC& dc, const Rect& rect, WndBase* wnd)
{
    if (!isStyle(ES_OWN_BACKGROUND)) return Edit::onDrawBackground(dc, rect, wnd);
    dc.fillRect(rect, m_editBgColor);
    return 0;
}

int QorEdit::onPaint()
{
    // The text goes first, because the cover has to lie over it; the outer 2 pixels stay
    // uncovered.
    Edit::onPaint();
    if (isStyle(WS_DISABLED)) {
        PaintDC dc(this);
        Rect cover;
        getClientRect(cover);
        cover.shrink(kCoverBorder, kCoverBorder);
        dc.fillRect(cover, kDisabledCover);
    }
    return 0;
}

int QorEdit::onKeydown(int key, int flags)
{
    if (key >= 0x20 && key <= 0x7E) postMsg(MSG_CHAR, key);
    return Edit::onKeydown(key, flags);
}
