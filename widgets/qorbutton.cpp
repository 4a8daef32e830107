/*
 * Paints a flat button from its stored caption and colours, and holds a bitmap for it. Focus and
 * pointer changes only invalidate the window; the new look appears when onPaint reads the status
 * bits and hands them to drawButton. The colour and alignment setters do not repaint, so after
 * using them on a visible button the caller must invalidate it.
 */
#include "widgets/qorbutton.h"

#include "lumo/dc.h"

namespace {
constexpr int kCaptionRaise = 5;  // the caption sits this much above the middle
constexpr int kCaptionInset = 2;
}  // namespace

QorButton::~QorButton()
{
    if (m_ownBmp) delete m_bmp;
}

int QorButton::onPaint()
{
    PaintDC dc(this);
    Rect client;
    getClientRect(client);
    drawButton(dc, client, isStatus(WST_FOCUS), isStatus(WST_PRESSED | WST_CAPTURED), isStyle(WS_DISABLED));
    return 0;
}

int QorButton::drawButton(DC& dc, Rect rect, bool, bool pressed, bool disabled)
{
    redrawBackground(dc, rect, nullptr);
    dc.fillRect(rect, m_bgColor);
    if (m_text.empty()) return 0;
    Rect caption = rect;
    caption.bottom -= kCaptionRaise;
    caption.shrink(kCaptionInset, kCaptionInset);
    // m_bmpSlot starts as BMP_SLOT_FACE, so a button that was never given a bitmap shifts its
    // caption too.
    if (pressed && (m_bmpSlot == BMP_SLOT_FACE || m_bmpSlot == BMP_SLOT_FACE_ALT))
        caption.offset(kPressedShift, kPressedShift);
    dc.setPenColor(m_penColor);
    dc.setTextColor(disabled ? kDisabledTextColor : m_textColor);
    dc.drawText(caption, m_text.c_str(), static_cast<unsigned>(m_alignFlag), -1);
    return 0;
}

int QorButton::onFocus(bool gained)
{
    invalidateRect();
    postNotifyMsg(NOTIFY_FOCUS_CHANGED, gained ? 1 : 0);
    return 0;
}

int QorButton::onMouseStatusChanged()
{
    invalidateRect();
    return 0;
}

void QorButton::setText(const char* text, bool redraw)
{
    m_text = text ? text : "";  // assign copies first: the button's own caption may be passed
    if (redraw) invalidateRect();
}

void QorButton::setColor(Color background, Color alternative)
{
    m_bgColor = background;
    m_altColor = alternative;
}

void QorButton::setTextColor(Color text, Color pen)
{
    m_textColor = text;
    m_penColor = pen;
}

void QorButton::setAlignFlag(int flags) { m_alignFlag = flags; }

void QorButton::setBmp(Bitmap* bitmap, BmpSlotType slot, bool own)
{
    if (m_ownBmp && m_bmp != bitmap) delete m_bmp;  // the bitmap it already holds stays
    m_bmp = bitmap;
    // Taken over even when the bitmap stays the same: a second call with own false hands its
    // deletion back to the caller.
    m_ownBmp = own;
    m_bmpSlot = slot;
}
