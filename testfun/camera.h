// The camera test: ten frames from the capture device, shown live in the framebuffer underneath
// the GUI. The operator judges the picture: the last frame stays on the screen, in a window of its
// own (window 103) at the picture's place, until the question about it ends.
#pragma once

#include "lumo/bitmap.h"
#include "lumo/wnd.h"
#include "testfun/log.h"

class TestCamera : public TestItem {
public:
    explicit TestCamera(const char* name) : TestItem(name, false) {}
    // TEST_ASK when ten frames were shown (their last one left up in a CameraPictureWnd while the
    // GUI runs), TEST_FAILED when any device step failed. Blocks for the whole capture. Writes
    // nothing to `log`.
    int execute(Log* log) override;
};

// The camera's last frame, still: window 103, auto-deleting; the quick test closes it when the
// operator's answer comes or the question closes without one.
class CameraPictureWnd : public MainWndBase {
public:
    explicit CameraPictureWnd(Bitmap picture) : m_picture(std::move(picture)) {}
    // The window at (x, y) of the screen, as large as the picture. What MainWndBase::create gave.
    int create(int x, int y);
    int onPaint() override;

private:
    Bitmap m_picture;
};
