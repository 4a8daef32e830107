/*
 * Shows a full-screen window of colour bands and leaves the verdict to the operator. execute()
 * returns at once, while the window lives on through its paint, timer and notify callbacks. The
 * close timer and the exit button both end in destroy().
 */
#include "testfun/lcd.h"

#include "charset/utf8fromgbk.h"
#include "common/appids.h"
#include "lumo/button.h"
#include "lumo/dc.h"
#include "lumo/display.h"
#include "testfun/lcd_texts.h"

namespace {
constexpr unsigned kWindowStyle = WS_KEYBOARD | WS_FOCUSABLE | WS_VISIBLE | WS_TRANSPARENT;
static_assert(kWindowStyle == 0x47);  // the value the picture has always used
constexpr unsigned kButtonStyle = WS_VISIBLE | WS_FOCUSABLE;
constexpr unsigned kButtonAlign = DT_CENTER | DT_VCENTER;
constexpr int kButtonWidth = 200;
constexpr int kButtonHeight = 80;
}  // namespace

int TestLCD::execute(Log*)
{
    // Not deleted here: create() turns on auto-delete, so the window must stay on the heap.
    ImageWnd* picture = new ImageWnd;
    picture->create();
    picture->showWindow(true);
    setResult(TEST_ASK);
    return TEST_ASK;
}

int ImageWnd::create()
{
    Rect screen(0, 0, Display::getParam(Display::WIDTH), Display::getParam(Display::HEIGHT));
    int result = MainWndBase::create(screen, kWindowStyle, WND_ID_PICTURE);
    setAutoDelete(true);

    Rect button;
    getClientRect(button);
    // Half the spare space goes from each side: a client of 800 x 480 shrinks by 300 and 200,
    // leaving 200 x 80.
    button.shrink((button.width() - kButtonWidth) / 2, (button.height() - kButtonHeight) / 2);
    m_exitBtn = new Button;
    m_exitBtn->create(this, button, kButtonStyle);
    m_exitBtn->setTextColor(0);
    m_exitBtn->setAlignFlag(kButtonAlign);
    setGbkText(*m_exitBtn, TXT_LCD_EXIT, false);
    m_closeTimer = setTimer(kCloseMs);
    return result;
}

int ImageWnd::onPaint()
{
    PaintDC dc(this);
    Rect client;
    getClientRect(client);
    Rect band = client;
    // Integer division: at height 272 four bands take 54 lines each and the last gets 56.
    band.bottom = band.top + client.height() / kBands;
    for (int i = 0; i < kBands - 1; ++i) {
        dc.fillRect(band, kBandColors[i]);
        band.offset(0, band.height());
    }
    // The last band also takes the rest of the division.
    band.bottom = client.bottom;
    dc.fillRect(band, kBandColors[kBands - 1]);
    return 0;
}

int ImageWnd::onTimer(int id)
{
    // 0 means that no timer runs, so it must not match the cleared field.
    if (id != 0 && id == m_closeTimer) {
        killTimer(m_closeTimer);
        m_closeTimer = 0;
        destroy();
    }
    return 0;
}

int ImageWnd::onNotify(WndBase* from, int code, int)
{
    if (from == m_exitBtn && code == NOTIFY_CLICKED) destroy();
    return 0;
}
