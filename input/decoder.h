// Records to key and pointer events: plain functions over records, each device's own decoding state
// and the pointer state that its devices share. No device, no layer.
#pragma once

#include "input/records.h"

#include <array>
#include <climits>
#include <set>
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

// How a touch screen reports its contact; found from its capabilities (input/evdev.h).
enum class TouchProtocol {
    None,         // no touch screen: keys, mice
    MultiTouchA,  // ABS_MT_POSITION_X/Y and ABS_MT_TOUCH_MAJOR, the contacts one after the other
    MultiTouchB,  // slots: ABS_MT_SLOT, ABS_MT_TRACKING_ID (-1: the slot's contact lifted), positions
    SingleTouch,  // ABS_X, ABS_Y and BTN_TOUCH
};

constexpr int kNoPosition = INT_MIN;
// The slots of a type-B screen that are followed; a contact in a slot beyond them is not seen.
constexpr int kTouchSlots = 10;

struct TouchSlot {
    int id = -1;  // the contact's tracking id; -1: none
    int x = kNoPosition;
    int y = kNoPosition;
    bool changed = false;  // since the last report
    bool arrived = false;  // its contact came since the last report
};

// What one device is doing across reads. Whether the pointer is pressed is the pointer device's
// (Mouse, which makes a press, moves and a release of the points it is given); a device only keeps
// what its own records left: its touch contact, its left button.
struct DeviceState {
    TouchProtocol touch = TouchProtocol::None;
    bool buttonDown = false;  // a mouse's left button
    // The contact that drives the pointer: its last position (type A and single touch: the one
    // contact; type B: the tracked one). kNoPosition between contacts.
    int x = kNoPosition;
    int y = kNoPosition;
    bool contact = false;  // the pointer is down for this device's contact
    // Type B.
    int slot = 0;
    std::array<TouchSlot, kTouchSlots> slots;
    int tracked = -1;  // the tracking id of the contact that drives the pointer
    // Single touch.
    bool touching = false;  // BTN_TOUCH
    bool moved = false;     // a position came since the last report
    // The keys it holds down, for a release that an overflow of the kernel's buffer took.
    std::set<int> keysDown;
    // SYN_DROPPED: the records up to the next SYN_REPORT are dropped; then the device's state is
    // to be read back (resyncInput).
    bool dropping = false;
    bool resyncNeeded = false;
};

// What the pointer's devices share: the relative mice's position, and the screen's size.
struct PointerState {
    int mouseX = 0;  // kept within the screen
    int mouseY = 0;
    int screenWidth = 0;
    int screenHeight = 0;
};

// Appends the events of one read's records of one device to `out`, in order, and returns how many
// records it took. It stops after a SYN_REPORT that ends a dropped stretch (SYN_DROPPED), with
// device.resyncNeeded set: the caller reads the device's state back, hands it to resyncInput and
// goes on with the rest.
//   EV_KEY BTN_LEFT      a point at the mouse position, pressed while the value is 1
//   EV_KEY (a touch screen's BTN_TOUCH and BTN_TOOL_*)  its contact's state, no key
//   EV_KEY (any other)   a key (mouse buttons other than the left one included)
//   EV_REL               REL_X/REL_Y move the mouse (clamped to 0..width, 0..height); every record
//                        adds a point there, pressed while the left button is held
//   EV_ABS, EV_SYN       by the touch protocol:
//     type A   ABS_MT_POSITION_X/Y remember the contact; ABS_MT_TOUCH_MAJOR <= 0 releases it at
//              its last position (pressure 0) and forgets it; an EV_SYN right after an EV_ABS record
//              (within this call) is a pressed point (pressure 500) when both coordinates are known
//     type B   the slots follow ABS_MT_SLOT, ABS_MT_TRACKING_ID and the positions; at SYN_REPORT the
//              tracked contact, or else the first one that came in this report, is a pressed point
//              where it moved or came; the tracked contact's lift releases the pointer
//     single   ABS_X/ABS_Y and BTN_TOUCH; at SYN_REPORT a pressed point while touching and moved or
//              just down, a release when the touch ended
size_t decodeInput(const InputRecord* records, size_t count, DeviceState& device, PointerState& pointer,
                   std::vector<InputAction>& out);

// A device's state as it reads back after a dropped stretch: the keys it holds down (EVIOCGKEY),
// and its touch: the contact and its position (single touch: BTN_TOUCH, ABS_X, ABS_Y), or the
// slots (type B). A type-A screen keeps no state to read: its contact counts as lifted.
struct DeviceSnapshot {
    std::vector<int> keysDown;
    bool touching = false;
    int x = kNoPosition;
    int y = kNoPosition;
    std::array<TouchSlot, kTouchSlots> slots;
};

// Brings `device` to the state read back, appending what was lost: key releases and presses, the
// pointer's release when its contact is gone, or its point where the contact now is.
void resyncInput(const DeviceSnapshot& snapshot, DeviceState& device, PointerState& pointer,
                 std::vector<InputAction>& out);
