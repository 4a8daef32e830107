// The screen cursor's picture and visibility. With only a touch screen the cursor shows only while
// the system is busy; with a pointer device (a mouse) an arrow is always shown, with a busy variant.
// From init() to term() it follows the input devices' rescans (input/listeners.h): the arrow while a
// relative pointer device is there. main initialises it at start-up.
//
//   pointer mode  status     picture                        colour key  visible
//   true          busy (0)   res/cursor_pointer_busy.bmp    0xf33a      yes
//   true          normal     res/cursor_pointer.bmp         0xf33a      yes
//   false         busy (0)   res/cursor_busy.bmp            0x7119      yes
//   false         normal     (unchanged)                               no
#pragma once

enum cursor_status : int {
    CURSOR_BUSY = 0,
    CURSOR_NORMAL = 1,  // as is any value but 0
};

class QorCursor {
public:
    QorCursor() = delete;

    // Loads the three pictures, creates the cursor at the centre of the screen and applies the
    // stored status and pointer mode (at start-up: normal, no pointer, so the cursor is hidden).
    static int init();
    // Deletes the pictures.
    static int term();
    static int setType(bool pointerMode);
    static int setStatus(cursor_status status);
    // Shows the picture of the table above; nothing for no pointer mode and a normal status.
    static void refreshBmp(cursor_status status, bool pointerMode);
};
