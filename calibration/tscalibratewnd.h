// The touch calibration window: five targets, one after the other, each touched for at least 100 ms;
// the driver's raw point of each touch is paired with the target, the solver fits the record, and
// the driver gets it. Then the operator draws freely on a grid to check it; the window closes 4 s
// after the last touch. Cancel, or a third rejected fit, closes it at once and gives the driver back
// the record it had before. Closing tells the quick test that the test has finished.
#pragma once

#include "calibration/touchdev.h"
#include "charset/utf8fromgbk.h"
#include "lumo/wnd.h"

#include <cstdint>
#include <memory>

class Button;
class Label;
class TestTouchScreen;

constexpr int CAL_TARGETS = 5;

// The samples of one calibration.
struct Calibration {
    int rawX[CAL_TARGETS] = {};
    int screenX[CAL_TARGETS] = {};
    int rawY[CAL_TARGETS] = {};
    int screenY[CAL_TARGETS] = {};
    int coeffs[CAL_RECORD_INTS] = {};
};

class TsCalibrateWnd : public MainWndBase {
public:
    // Pen-downs shorter than this are not a touch of the target.
    static constexpr int kMinPressMs = 100;
    static constexpr int kCrossTimerMs = 100;
    static constexpr int kEndTimerMs = 400;
    // Ticks of the end timer after the last touch until the window closes.
    static constexpr int kEndTicks = 10;
    static constexpr int kMaxRejectedFits = 3;

    // The run of `item`, which must outlive the window.
    explicit TsCalibrateWnd(TestTouchScreen* item);
    ~TsCalibrateWnd() override;

    // Full screen, id 10, auto-deleting; the driver enters raw mode. What MainWndBase::create gave.
    int create();
    void getSample(int index, int rawX, int rawY, int screenX, int screenY);
    // The cross of target `index`, on its way there from the previous one while it slides.
    void drawtestPoint(int index, DC& dc);

    int onPaint() override;
    int onDrawBackground(DC& dc, const Rect& rect, WndBase* wnd) override;
    int onDestroy() override;
    int onMouseEvent(int x, int y, unsigned status) override;
    int onTimer(int id) override;
    int onNotify(WndBase* from, int code, int param) override;

private:
    struct TargetPoint {
        int16_t x;
        int16_t y;
    };

    // A touch of the current target: its sample, then the next target or the fit. True when the fit
    // was made (the window may be gone).
    bool takeSample();
    void fitSamples();
    void onDrawingTouch(int x, int y, unsigned status);
    void restartEndTimer();
    void stopCross();

    Label* m_hintLabel = nullptr;
    int m_index = 0;
    TargetPoint m_targets[CAL_TARGETS] = {};
    int m_screenW = 0;
    int m_screenH = 0;
    std::unique_ptr<Calibration> m_samples;
    bool m_calibrated = false;
    int m_failCount = 0;
    unsigned m_pressTick = 0;
    int m_crossTimer = 0;
    int m_crossStep = 0;
    Button* m_cancelBtn = nullptr;
    TestTouchScreen* m_item;
    int m_endTicks = 0;
    Utf8FromGbk m_drawHint;  // shown once the calibration is accepted
    int m_endTimer = 0;
};

// The record that the last accepted calibration of this process gave the driver (the identity
// before any); a calibration that ends without success gives it back to the driver.
const int* currentTouchCalibration();
