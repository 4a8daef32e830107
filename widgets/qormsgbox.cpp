/*
 * Builds a message box, lets the operator choose a button and sends the choice to the owner as a
 * command. create sizes the window, makes the label and both buttons, and hides one button if the
 * style asks for it. A click is turned into VK_Select, so keys and taps share the path in
 * onKeydown, where the focused button decides which of m_commandIds is sent. Answer, escape and
 * time-out all end in destroy, after which the box must not be used.
 */
#include "widgets/qormsgbox.h"

#include "charset/utf8fromgbk.h"
#include "common/appids.h"
#include "lumo/dc.h"
#include "lumo/display.h"
#include "lumo/font.h"
#include "lumo/guiapp.h"
#include "lumo/keys.h"
#include "lumo/label.h"
#include "platform/check.h"
#include "widgets/qorbutton.h"
#include "widgets/texts.h"

static const char s_checkSource[] = "qormsgbox";

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 170;
constexpr int kWideWidth = 500;  // a longer message wraps in a taller box
constexpr int kWideHeight = 220;
constexpr int kTextMargin = 20;
constexpr unsigned kChildStyle = WS_VISIBLE | WS_FOCUSABLE;
constexpr unsigned kLabelAlign = DT_WRAP | DT_CENTER | DT_VCENTER;
constexpr unsigned kButtonAlign = DT_CENTER | DT_VCENTER;
constexpr int kButtonWidth = 90;
constexpr int kButtonGap = 20;
constexpr int kFrameWidth = 4;
constexpr Color kTextColor = 0xFFFF;
constexpr Color kPenColor = 0x0000;

}  // namespace

PmpMsgBox::PmpMsgBox(bool) {}

int PmpMsgBox::create(WndBase* owner, unsigned style, const char* text)
{
    Rect rc(0, 0, Display::getParam(Display::WIDTH), Display::getParam(Display::HEIGHT));
    // The narrowest box is 300 pixels wide, so the screen has to be wider than that.
    KIOSKER_CHECK(rc.right > 300);

    int width = kWidth, height = kHeight;
    unsigned labelStyle = kChildStyle;
    if (text) {
        WndDC dc(nullptr);
        dc.selectFont(Font::getFont(LogFont("title", -1)));
        // A text 350 pixels wide needs 370, which becomes the width at the normal height. One of
        // 520 needs 540, which is over the limit, so the box becomes 500 by 220 and the label
        // wraps.
        int needed = dc.getTextExtend(text).cx + kTextMargin;
        if (needed > kWidth) width = needed;
        if (needed > kWideWidth) {
            width = kWideWidth;
            height = kWideHeight;
            labelStyle |= Label::LS_WRAP;
        }
    }
    // Half of the spare space goes to each side: on a screen of 800 by 480 a box of 300 by 170
    // covers 250 to 550 across and 155 to 325 down. A screen no larger than the box in one
    // direction is filled in that direction.
    if (rc.height() > height) rc.shrink(0, (rc.height() - height) / 2);
    if (rc.width() > width) rc.shrink((rc.width() - width) / 2, 0);

    m_owner = owner;
    MainWndBase::create(rc, style | WS_TOPMOST, WND_ID_DUMMY);
    // The box deletes itself, so it has to be allocated with new.
    setAutoDelete(true);

    Rect client;
    getClientRect(client);
    int w = client.width(), h = client.height();
    m_label = new Label;
    m_label->create(this, Rect(10, 45, w - 4, h - 80), labelStyle);
    m_label->setAlignFlag(kLabelAlign);
    m_label->setTextColor(kTextColor);
    if (text) m_label->setText(text, false);

    Rect button(10, h - 53, w - 4, h - 20);
    // In a client area 300 wide the strip from 10 to 296 shrinks to a button at 108 to 198.
    // MB_BOTH moves it left by 55 to 53 to 143, and the second button follows at 163 to 253, so
    // the pair is centred in the strip.
    button.shrink((button.width() - kButtonWidth) / 2, 0);
    if (style & MB_BOTH) button.offset(-(10 + kButtonWidth / 2), 0);
    m_button0 = makeButton(button, TXT_YES);
    button.offset(button.width() + kButtonGap, 0);
    m_button1 = makeButton(button, TXT_NO);

    // Both buttons exist whatever the style, so later calls can use either pointer; a style only
    // hides one. The focus set here matters because it decides what VK_Select answers.
    if (style & MB_BOTH)
        m_button1->setFocus();
    else if (style & MB_YES_ONLY)
        m_button1->showWindow(false);
    else if (style & MB_NO_ONLY)
        m_button0->showWindow(false);
    m_style = style;
    return 0;
}

QorButton* PmpMsgBox::makeButton(const Rect& rect, const char* gbkCaption)
{
    QorButton* button = new QorButton;
    button->create(this, rect, kChildStyle);
    button->setTextColor(kTextColor, kPenColor);
    setGbkText(*button, gbkCaption, false);
    button->setAlignFlag(kButtonAlign);
    return button;
}

// The box keeps the size and wrapping chosen in create, whatever the length of the new text.
// Before create there is no label and nothing happens.
int PmpMsgBox::setText(const char* text)
{
    if (m_label) {
        m_label->setText(text, false);
        m_label->invalidateRect();
    }
    return 0;
}

int PmpMsgBox::setBtnText(PmpMsgBoxBtn button, const char* text)
{
    KIOSKER_CHECK(text);
    if (((m_style & MB_YES_ONLY) && button == PMP_BTN_NO) || ((m_style & MB_NO_ONLY) && button == PMP_BTN_YES))
        return -1;
    QorButton* target = button == PMP_BTN_YES ? m_button0 : m_button1;
    target->setText(text, false);
    target->invalidateRect();
    return 0;
}

// The event is used as an index into an array of two, so other values are refused before the
// write.
int PmpMsgBox::setCommandId(PmpMsgBoxEvent event, int id)
{
    if (event != PMP_EVENT_YES && event != PMP_EVENT_NO) return -1;
    m_commandIds[event] = id;
    return 0;
}

void PmpMsgBox::setColor(Color background, Color frame)
{
    m_bgColor = background;
    m_frameColor = frame;
    invalidateRect();
}

// A second call replaces the running timer, so the wait starts afresh.
int PmpMsgBox::setTimeOut(int ms)
{
    if (m_timeoutTimer) killTimer(m_timeoutTimer);
    m_timeoutTimer = setTimer(ms);
    return 0;
}

int PmpMsgBox::setSelected(int button)
{
    (button == PMP_BTN_NO ? m_button1 : m_button0)->setFocus();
    return 0;
}

// An id that was never set is 0 as well, so the owner cannot tell it from an answer given with
// neither button focused.
int PmpMsgBox::focusedCommand() const
{
    if (m_button0->isStatus(WST_FOCUS)) return m_commandIds[PMP_EVENT_YES];
    if (m_button1->isStatus(WST_FOCUS)) return m_commandIds[PMP_EVENT_NO];
    return 0;
}

int PmpMsgBox::onKeydown(int key, int flags)
{
    switch (key) {
    case VK_Escape:
        destroy();
        return 0;
    case VK_Select: {
        // The owner may have gone while the box was up: an answer goes only to a window.
        GuiApp* app = theGuiApp();
        if (m_owner && app && app->isWindow(m_owner)) {
            LUMOMessage answer;
            answer.target = m_owner;
            answer.id = MSG_COMMAND;
            answer.param1 = focusedCommand();
            app->addMsg(answer);
        }
        // This comes last because the box may delete itself; no member is touched afterwards.
        destroy();
        return 0;
    }
    default:
        return MainWndBase::onKeydown(key, flags);
    }
}

int PmpMsgBox::onNotify(WndBase* from, int code, int)
{
    if (code == NOTIFY_CLICKED && (from == m_button0 || from == m_button1)) return onKeydown(VK_Select, 0);
    return 0;
}

int PmpMsgBox::onTimer(int id)
{
    if (id == m_timeoutTimer) destroy();
    return 0;
}

int PmpMsgBox::onDestroy()
{
    // Gone before the box is taken apart: a time-out never fires on a box that is no more.
    if (m_timeoutTimer) killTimer(m_timeoutTimer);
    m_timeoutTimer = 0;
    return MainWndBase::onDestroy();
}

int PmpMsgBox::onPaint()
{
    PaintDC dc(this);
    Rect client;
    getClientRect(client);
    dc.fillRect(client, m_bgColor);
    dc.setPenColor(m_frameColor);
    // Four nested one-pixel rectangles make the frame: for a client area of 300 by 170 the first
    // is 0, 0, 300, 170 and the last 3, 3, 297, 167.
    for (int i = 0; i < kFrameWidth; ++i) dc.drawRect(Rect(client.left + i, client.top + i, client.right - i, client.bottom - i));
    return 0;
}

int PmpMsgBox::onDrawBackground(DC&, const Rect&, WndBase*) { return 0; }
