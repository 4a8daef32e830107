// The factory test of the touch screen: its calibration.
#pragma once

#include "testfun/log.h"

class TestTouchScreen : public TestItem {
public:
    explicit TestTouchScreen(const char* name) : TestItem(name, false) {}
    // Opens the calibration window and returns TEST_PENDING; the window sets the result (0 when a
    // fit was accepted, 1 on cancel or three rejected fits) and posts the test-finished message
    // when it closes. The log is not used.
    int execute(Log* log) override;
};
