/*
 * Drives one run of the touch calibration, with m_calibrated as the switch between its two phases:
 * paint, mouse and timer handlers all branch on it. execute() opens the window and create() puts
 * the driver in raw mode; from then on each long enough release goes through takeSample(), and the
 * fifth one reaches fitSamples(). An accepted fit flips the switch, and the end timer then closes
 * the window. The result has to be set on the item before destroy(), because onDestroy() posts the
 * finished message. The driver gets its closing CAL_CMD_DONE from fitSamples() or, without
 * success, from the destructor.
 */
#include "calibration/tscalibratewnd.h"

#include "calibration/solver.h"
#include "calibration/texts.h"
#include "calibration/touchtest.h"
#include "charset/utf8fromgbk.h"
#include "common/appids.h"
#include "lumo/button.h"
#include "lumo/dc.h"
#include "lumo/display.h"
#include "lumo/font.h"
#include "lumo/label.h"
#include "widgets/millisec.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The window's and the hint's style, held to the values they have always had.
constexpr unsigned kWindowStyle = WS_KEYBOARD | WS_FOCUSABLE | WS_VISIBLE | WS_TRANSPARENT;
static_assert(kWindowStyle == 0x47);
constexpr unsigned kLabelStyle = WS_FOCUSABLE | WS_VISIBLE | WS_TRANSPARENT;
static_assert(kLabelStyle == 0x46);
constexpr unsigned kLabelAlign = DT_TOP | DT_CENTER | DT_WORDBREAK;
constexpr unsigned kButtonStyle = WS_VISIBLE | WS_FOCUSABLE;
constexpr unsigned kButtonAlign = DT_CENTER | DT_VCENTER;
constexpr unsigned kDrawHintAlign = DT_VCENTER | DT_CENTER | DT_WORDBREAK;

constexpr Color kDarkGrey = 0x18E3;
constexpr Color kWhite = 0xFFFF;
constexpr Color kDarkGreen = 0x0400;
constexpr Color kBlack = 0x0000;
constexpr Color kRed = 0xF800;
constexpr Color kMagenta = 0xF81F;
constexpr Color kBlue = 0x001F;

constexpr int kTargetMargin = 50;
constexpr int kGridStep = 10;
constexpr int kFirstCrossStep = 100;  // pixels at once, then kCrossStepGrowth per cross tick
constexpr int kCrossStepGrowth = 200;

// Lives outside the window so that it survives each run: fitSamples() overwrites it on acceptance,
// and the destructor of a later failed run sends it back to the driver.
int s_currentCalibration[CAL_RECORD_INTS] = {1, 0, 0, 0, 1, 0, 1};

}  // namespace

const int* currentTouchCalibration() { return s_currentCalibration; }

int TestTouchScreen::execute(Log*)
{
    // Not deleted here: create() makes the window auto-deleting, and it outlives this call.
    TsCalibrateWnd* wnd = new TsCalibrateWnd(this);
    wnd->create();
    wnd->showWindow(true);
    setResult(RESULT_UNTESTED);
    return TEST_PENDING;
}

TsCalibrateWnd::TsCalibrateWnd(TestTouchScreen* item) : m_item(item) {}

TsCalibrateWnd::~TsCalibrateWnd()
{
    // Once m_calibrated is set, the driver already has the new record from fitSamples(), so
    // sending the old one here would undo it.
    if (!m_calibrated) {
        std::printf("============= calibrate fails done......\n");
        pointerCalibrationSet(CAL_CMD_DONE, s_currentCalibration);
    }
}

int TsCalibrateWnd::create()
{
    m_screenW = Display::getParam(Display::WIDTH);
    m_screenH = Display::getParam(Display::HEIGHT);
    int result = MainWndBase::create(Rect(0, 0, m_screenW, m_screenH), kWindowStyle, WND_ID_CALIBRATION);
    setAutoDelete(true);
    Rect client;
    getClientRect(client);

    Rect hint = client;
    hint.shrink(100, 0);
    hint.top = client.height() / 4;
    hint.bottom = hint.top + 80;
    m_hintLabel = new Label;
    m_hintLabel->create(this, hint, kLabelStyle);
    m_hintLabel->setAlignFlag(kLabelAlign);
    m_hintLabel->setTextColor(kWhite);
    m_hintLabel->setFont(Font::getFont(LogFont("small", -1)));
    setGbkText(*m_hintLabel, TXT_CALTS_HINT, false);

    Rect cancel = client;
    // Leaves a centred button 150 pixels wide: with a client width of 800, (800 - 150) / 2 = 325
    // pixels come off each side.
    cancel.shrink((client.width() - 150) / 2, 0);
    cancel.top = client.bottom - 100;
    cancel.bottom = client.bottom - 20;
    m_cancelBtn = new Button;
    m_cancelBtn->create(this, cancel, kButtonStyle);
    m_cancelBtn->setTextColor(kBlack);
    m_cancelBtn->setAlignFlag(kButtonAlign);
    setGbkText(*m_cancelBtn, TXT_CALTS_CANCEL, false);

    Rect corners = client;
    corners.shrink(kTargetMargin, kTargetMargin);
    // Clockwise from the top left, then the centre. takeSample() lists its screen points in the
    // same order, and the two must stay in step, or a raw point is paired with the wrong target.
    const int xs[CAL_TARGETS] = {corners.left, corners.right, corners.right, corners.left, m_screenW / 2};
    const int ys[CAL_TARGETS] = {corners.top, corners.top, corners.bottom, corners.bottom, m_screenH / 2};
    for (int i = 0; i < CAL_TARGETS; ++i)
        m_targets[i] = TargetPoint{static_cast<int16_t>(xs[i]), static_cast<int16_t>(ys[i])};

    m_samples = std::make_unique<Calibration>();
    int identity[CAL_RECORD_INTS];
    std::copy(CAL_IDENTITY, CAL_IDENTITY + CAL_RECORD_INTS, identity);
    pointerCalibrationSet(CAL_CMD_START, identity);
    return result;
}

void TsCalibrateWnd::getSample(int index, int rawX, int rawY, int screenX, int screenY)
{
    if (index < 0 || index >= CAL_TARGETS) return;
    m_samples->rawX[index] = rawX;
    m_samples->rawY[index] = rawY;
    m_samples->screenX[index] = screenX;
    m_samples->screenY[index] = screenY;
}

int TsCalibrateWnd::onMouseEvent(int x, int y, unsigned status)
{
    // After acceptance every event is a stroke, so no further sample can be taken.
    if (m_calibrated) {
        onDrawingTouch(x, y, status);
    } else if (status == MOUSE_PRESS) {
        m_pressTick = millisec_tick();
    } else if (status == MOUSE_RELEASE) {
        int held = static_cast<int>(millisec_tick() - m_pressTick);
        // Only differences from -99 to 99 are refused, so a tick that jumped back by 100 or more
        // still counts as a touch. Pressed at 5000, a release at 5099 is ignored and one at 5100
        // is taken. When takeSample() returns true, destroy() may have run on this auto-deleting
        // window, so nothing may touch the object afterwards, not even the base handler.
        if ((held >= kMinPressMs || held <= -kMinPressMs) && takeSample()) return 0;
    }
    return MainWndBase::onMouseEvent(x, y, status);
}

bool TsCalibrateWnd::takeSample()
{
    // The driver's raw point of this touch; the event's own point is not used.
    int raw[CAL_RECORD_INTS];
    std::copy(CAL_IDENTITY, CAL_IDENTITY + CAL_RECORD_INTS, raw);
    // The driver answers in the same buffer; its first two ints are used as the raw x and y.
    pointerCalibrationSet(CAL_CMD_RAWDATA, raw);
    // The screen points of the targets, from the screen size.
    const int screenX[CAL_TARGETS] = {kTargetMargin, m_screenW - kTargetMargin, m_screenW - kTargetMargin,
                                      kTargetMargin, m_screenW / 2};
    const int screenY[CAL_TARGETS] = {kTargetMargin, kTargetMargin, m_screenH - kTargetMargin,
                                      m_screenH - kTargetMargin, m_screenH / 2};
    std::printf("===device return (x=%d,y=%d), logic(%d,%d)\n", raw[0], raw[1], screenX[m_index], screenY[m_index]);
    getSample(m_index, raw[0], raw[1], screenX[m_index], screenY[m_index]);

    // Indexes 0 to 3 move on to the next target; index 4 falls through to the fit.
    if (m_index < CAL_TARGETS - 1) {
        ++m_index;
        // A touch can come before the previous slide has ended. Its timer is killed first, since
        // overwriting the id would leave it running with nothing to stop it.
        if (m_crossTimer) killTimer(m_crossTimer);
        m_crossTimer = setTimer(kCrossTimerMs);
        m_crossStep = kFirstCrossStep;
        invalidateRect();
        return false;
    }
    fitSamples();
    return true;
}

void TsCalibrateWnd::fitSamples()
{
    Calibration& s = *m_samples;
    int fit = TouchPanelSetCalibration(CAL_TARGETS, s.screenX, s.screenY, s.rawX, s.rawY, s.coeffs);
    // The cross may still be on its way to the last target: a running cross timer would repaint
    // the drawing phase for ever, or the first target after a rejection.
    stopCross();
    // Only 1 counts as accepted; any other return is a rejection.
    if (fit == 1) {
        int record[CAL_RECORD_INTS];
        std::copy(s.coeffs, s.coeffs + CAL_RECORD_INTS, record);
        std::copy(s.coeffs, s.coeffs + CAL_RECORD_INTS, s_currentCalibration);
        pointerCalibrationSet(CAL_CMD_DONE, record);
        // Set after the driver has the record: from here the destructor no longer restores the old
        // one.
        m_calibrated = true;
        m_item->setResult(RESULT_PASS);
        m_drawHint = Utf8FromGbk(TXT_CALTS_DRAW_HINT);
        m_hintLabel->showWindow(false);
        // Started without waiting for a stroke, so the window also closes when the operator never
        // draws.
        restartEndTimer();
        invalidateRect();
        return;
    }
    ++m_failCount;
    if (m_failCount >= kMaxRejectedFits) {
        m_item->setResult(RESULT_FAIL);
        destroy();
        return;
    }
    // Starts over at the first target; the old samples need no clearing, as getSample() overwrites
    // each slot before the next fit.
    m_index = 0;
    invalidateRect();
}

void TsCalibrateWnd::onDrawingTouch(int x, int y, unsigned status)
{
    // Hidden while drawing, so that strokes can cross its area; onTimer() shows it again at the
    // first end tick.
    m_cancelBtn->showWindow(false);
    restartEndTimer();
    // Straight onto the screen: the strokes stay until the next repaint wipes them.
    int half;
    Color color;
    // Press is tested before release, and an event with neither bit is a move. The squares have
    // sides of 8, 4 and 6 pixels, twice the half.
    if (status & MOUSE_PRESS) {
        half = 4;
        color = kRed;
    } else if (status & MOUSE_RELEASE) {
        half = 2;
        color = kMagenta;
    } else {
        half = 3;
        color = kBlue;
    }
    WndDC dc(this);
    dc.fillRect(Rect(x - half, y - half, x + half, y + half), color);
}

void TsCalibrateWnd::restartEndTimer()
{
    if (m_endTimer) killTimer(m_endTimer);
    m_endTimer = setTimer(kEndTimerMs);
    // Without this reset, ticks counted before the latest touch would shorten the wait after it.
    m_endTicks = 0;
}

void TsCalibrateWnd::stopCross()
{
    if (m_crossTimer) killTimer(m_crossTimer);
    // 0 means no timer here, and a step of 0 makes drawtestPoint() draw the cross right on its
    // target.
    m_crossTimer = 0;
    m_crossStep = 0;
}

int TsCalibrateWnd::onTimer(int id)
{
    // Idle timer members hold 0, so an id of 0 would otherwise match a timer that is not running.
    if (id == 0) return 0;
    if (id == m_crossTimer) {
        if (m_crossStep != 0) {
            // There is no upper limit here: the slide ends in drawtestPoint(), when a repaint
            // finds that the step has covered the distance.
            m_crossStep += kCrossStepGrowth;
            invalidateRect();
        }
    } else if (id == m_endTimer && m_calibrated) {
        // The first tick comes 400 ms after the last touch and wipes the strokes; the tenth, at
        // 4000 ms, closes the window.
        if (m_endTicks == 0) invalidateRect();
        m_cancelBtn->showWindow(true);
        if (++m_endTicks >= kEndTicks) {
            killTimer(m_endTimer);
            m_endTimer = 0;
            destroy();
        }
    }
    return 0;
}

void TsCalibrateWnd::drawtestPoint(int index, DC& dc)
{
    if (index < 0 || index >= CAL_TARGETS) return;
    int x = m_targets[index].x, y = m_targets[index].y;
    if (index > 0 && m_crossStep > 0) {
        const int px = m_targets[index - 1].x, py = m_targets[index - 1].y;
        const int dx = std::abs(x - px), dy = std::abs(y - py);
        // Straight along a row or a column; on a diagonal both coordinates move until one arrives.
        const int reach = px == x ? dy : py == y ? dx : std::min(dx, dy);
        // On an 800 x 480 screen the way from (50,50) to (750,50) has a reach of 700: steps 100,
        // 300 and 500 draw at x = 150, 350 and 550, and step 700 lands on the target. From
        // (50,430) to (400,240) the reach is min(350,190) = 190, so step 100 draws at (150,330)
        // and step 300 goes straight to the target. The smaller distance keeps either coordinate
        // from overshooting.
        if (m_crossStep < reach) {
            if (px != x) x = px + (x > px ? m_crossStep : -m_crossStep);
            if (py != y) y = py + (y > py ? m_crossStep : -m_crossStep);
        } else {
            stopCross();
        }
    }
    dc.setPenColor(kWhite);
    dc.drawHLine(x - 10, x + 12, y);
    dc.drawHLine(x - 10, x + 12, y + 1);
    dc.drawVLine(y - 10, y + 12, x);
    dc.drawVLine(y - 10, y + 12, x + 1);
}

int TsCalibrateWnd::onPaint()
{
    PaintDC dc(this);
    Rect client;
    getClientRect(client);
    if (!m_calibrated) {
        dc.fillRect(client, kDarkGrey);
        // This can end the slide and kill its timer from inside the paint.
        if (m_index >= 0) drawtestPoint(m_index, dc);
        return 0;
    }
    dc.fillRect(client, kWhite);
    if (!m_drawHint.empty()) {
        Rect hint = client;
        hint.shrink(150, 0);
        hint.top = client.height() / 4;
        hint.bottom = hint.top + 60;
        dc.setTextColor(kDarkGreen);
        dc.drawText(hint, m_drawHint.c_str(), kDrawHintAlign);
    }
    // Drawn after the hint, so the grid lines run across its text.
    dc.setPenColor(kBlack);
    for (int x = client.left; x < client.right; x += kGridStep) dc.drawVLine(client.top, client.bottom - 1, x);
    for (int y = client.top; y < client.bottom; y += kGridStep) dc.drawHLine(client.left, client.right - 1, y);
    return 0;
}

int TsCalibrateWnd::onDrawBackground(DC& dc, const Rect& rect, WndBase*)
{
    // The same grey as in onPaint(), so both ways of painting the target phase match.
    if (!m_calibrated) dc.fillRect(rect, kDarkGrey);
    return 0;
}

int TsCalibrateWnd::onNotify(WndBase* from, int code, int param)
{
    if (from == m_cancelBtn && code == NOTIFY_CLICKED) {
        // After acceptance the button merely closes the window early, and the pass already set
        // stands.
        if (!m_calibrated) m_item->setResult(RESULT_FAIL);
        destroy();
        return 0;
    }
    return MainWndBase::onNotify(from, code, param);
}

int TsCalibrateWnd::onDestroy()
{
    // Every destroy() in this class ends up here, so the message needs no sending at the separate
    // exits.
    postTestFinished();
    return MainWndBase::onDestroy();
}
