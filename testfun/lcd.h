// The LCD test: a full-screen picture of five colour bands (red, green, blue, cyan, yellow) with an
// exit button, which the operator judges. The picture closes itself after 10 s, on the exit button,
// or when the quick test destroys window 103 on the operator's answer.
#pragma once

#include "lumo/color.h"
#include "lumo/wnd.h"
#include "testfun/log.h"

class Button;

class TestLCD : public TestItem {
public:
    explicit TestLCD(const char* name) : TestItem(name, false) {}
    // Shows the picture and asks the operator: TEST_ASK, also stored as the result. The log is not used.
    int execute(Log* log) override;
};

// The picture: window 103, auto-deleting.
class ImageWnd : public MainWndBase {
public:
    static constexpr int kCloseMs = 10000;
    static constexpr int kBands = 5;
    // The bands' colours, top to bottom.
    static constexpr Color kBandColors[kBands] = {0xF800, 0x07E0, 0x001F, 0x07FF, 0xFFE0};

    // The full-screen window with the exit button in its middle; starts the close timer. What
    // MainWndBase::create gave.
    int create();

    int onPaint() override;
    int onTimer(int id) override;
    int onNotify(WndBase* from, int code, int param) override;

private:
    Button* m_exitBtn = nullptr;
    int m_closeTimer = 0;
};
