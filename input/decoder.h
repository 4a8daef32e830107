// Records to key and pointer events: a plain function over records and the pointer state that
// outlives one read. No device, no layer.
#pragma once

#include "input/records.h"

#include <climits>
#include <vector>

// A key record: the kernel's key code and value (1 press, 2 auto-repeat, 0 release). Which virtual
// key it is, if any, is the key map's business (the sink's).
struct KeyInput {
    int code = 0;
    int value = 0;
};

// A pointer point in screen pixels, as Mouse::addPoint takes it.
struct PointInput {
    int x = 0;
    int y = 0;
    int pressure = 0;
    bool down = false;
    bool fromMouse = false;  // a relative mouse: the cursor follows it
};

struct InputAction {
    enum Kind { KEY, POINT } kind;
    KeyInput key;
    PointInput point;
};

// What the pointer is doing across reads: the touch in progress and the mouse.
struct PointerState {
    static constexpr int kNone = INT_MIN;
    int absX = kNone;  // the current touch's last position, none between touches
    int absY = kNone;
    int mouseX = 0;    // a relative mouse's position, kept within the screen
    int mouseY = 0;
    bool buttonDown = false;  // the left mouse button
    int screenWidth = 0;
    int screenHeight = 0;
};

// Appends the events of one read's records to `out`, in order:
//   EV_KEY BTN_LEFT      a point at the mouse position, pressed while the value is 1
//   EV_KEY (any other)   a key (mouse buttons other than the left one included)
//   EV_ABS               ABS_MT_POSITION_X/Y remember the touch; ABS_MT_TOUCH_MAJOR <= 0 releases it
//                        at its last position (pressure 0) and forgets it
//   EV_SYN               right after an EV_ABS record: a pressed point (pressure 500) at the touch
//                        when both coordinates are known
//   EV_REL               REL_X/REL_Y move the mouse (clamped to 0..width, 0..height); every record
//                        adds a point there, pressed while the left button is held
// The "right after an EV_ABS record" is within this call only: a read's first EV_SYN ends nothing.
void decodeInput(const InputRecord* records, size_t count, PointerState& state, std::vector<InputAction>& out);
