// The camera test: ten frames from the capture device, shown live in the framebuffer underneath
// the GUI. The operator judges the picture.
#pragma once

#include "testfun/log.h"

class TestCamera : public TestItem {
public:
    explicit TestCamera(const char* name) : TestItem(name, false) {}
    // TEST_ASK when ten frames were shown, TEST_FAILED when any device step failed. Blocks for the
    // whole capture. Writes nothing to `log`.
    int execute(Log* log) override;
};
