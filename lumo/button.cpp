/*
 * Paints a push button from its current state. The setters, focus changes and mouse status changes
 * draw nothing themselves: they store what they must and ask for a repaint, and onPaint then reads
 * status, style, caption and colours afresh.
 */
#include "lumo/button.h"

#include "lumo/dc.h"
#include "lumo/sysconf.h"

namespace {
constexpr Color kFace = 0xDEDB;
constexpr Color kPressedFace = 0xB596;
constexpr Color kLight = 0xFFFF;
constexpr Color kShadow = 0x7BCF;
constexpr Color kDisabledText = 0x8410;
}  // namespace

Button::Button() : m_textColor(SysConf::getColor(SysConf::TEXT)) {}

void Button::setText(const char* text, bool redraw)
{
    // A null text becomes an empty caption, since a std::string must not be assigned from null.
    m_text = text ? text : "";
    if (redraw) invalidateRect();
}

void Button::setTextColor(Color color)
{
    m_textColor = color;
    invalidateRect();
}

void Button::setAlignFlag(unsigned flags)
{
    m_align = flags;
    invalidateRect();
}

int Button::onPaint()
{
    PaintDC dc(this);
    Rect face;
    getClientRect(face);
    bool pressed = isStatus(WST_PRESSED | WST_CAPTURED);
    dc.fillRect(face, pressed ? kPressedFace : kFace);
    // A raised edge, sunken while pressed; the focus shows as a highlighted frame.
    dc.setPenColor(pressed ? kShadow : kLight);
    // Line ends are inclusive, hence the - 1: a face from 0 to 80 has its last column at 79.
    dc.drawHLine(face.left, face.right - 1, face.top);
    dc.drawVLine(face.top, face.bottom - 1, face.left);
    // Drawn second, so the top right and bottom left corners, shared by both pairs of lines, take
    // this colour.
    dc.setPenColor(pressed ? kLight : kShadow);
    dc.drawHLine(face.left, face.right - 1, face.bottom - 1);
    dc.drawVLine(face.top, face.bottom - 1, face.right - 1);
    if (isStatus(WST_FOCUS)) {
        dc.setPenColor(SysConf::getColor(SysConf::HIGHLIGHT));
        Rect frame = face;
        frame.shrink(2, 2);
        dc.drawRect(frame);
    }
    Rect caption = face;
    caption.shrink(4, 2);
    // Moves the caption one pixel right and down, so it sinks along with the face.
    if (pressed) caption.offset(1, 1);
    dc.setTextColor(isStyle(WS_DISABLED) ? kDisabledText : m_textColor);
    dc.drawText(caption, m_text.c_str(), m_align);
    return 0;
}

int Button::onFocus(bool)
{
    invalidateRect();
    return 0;
}

int Button::onMouseStatusChanged()
{
    invalidateRect();
    return 0;
}
