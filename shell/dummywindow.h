// The "Loading" window that covers the screen while an external program starts up.
#pragma once

#include "lumo/wnd.h"

class DummyWindow : public MainWndBase {
public:
    ~DummyWindow() override;
    // Covers the whole screen (style 5, id 0) and deletes itself once destroyed.
    int create(const char* name);
    int onPaint() override;

private:
    bool m_needPaint = true;
    char* m_appName = nullptr;  // strdup'ed
};
