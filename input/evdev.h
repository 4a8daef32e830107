// The input event devices under "/dev/input" (resolved under the device root): found, classified by
// the evdev capability queries, opened and watched on the message loop, all through the kernel seam.
//
// Two ways open devices, and they never open the same one:
//   - initEventTouchScreen (at the quick test's start) opens the first multi-touch screen of the
//     directory; closeEventTouchScreen closes it when the program ends;
//   - eventInit opens event0 to event15 into the 16 slots and keeps every device that is not a
//     multi-touch screen (keys, keyboards, mice); eventTerm closes them. The mouse test and the
//     hot-plug monitor rescan with eventTerm then eventInit.
// One read handler serves every open descriptor (input/source.h): key records go to the key
// translator (input/keys.h), touch and mouse movement become points of the one pointer device.
// Descriptors are non-blocking and close-on-exec (the tests' shell commands never inherit a device);
// a device that vanishes is unregistered and closed at once.
#pragma once

#include "input/decoder.h"
#include "lumo/mouse.h"

#include <cstddef>
#include <cstdint>

constexpr int kEventSlots = 16;

// The pointer device that every point of the input devices is added to.
class LinuxEventMouse : public Mouse {
public:
    // The devices are opened by the device table; this only says so.
    int open(const char* path) override;
};

// Scans "/dev/input" for the first multi-touch screen and watches it; a screen opened before is
// closed first. 0.
int initEventTouchScreen();
// Stops watching the touch screen and closes it. 0.
int closeEventTouchScreen();
// Opens the first multi-touch screen among the entries of the directory `dir` (a final path), in
// the listing's order. -1 when the directory cannot be listed, else 0 (found or not).
int scan_dir(const char* dir);
// Opens the node `path` (a final path) and keeps it as the touch screen if it is a multi-touch
// screen. 0 if kept, else -1 ("[--I] could not open ..." when it cannot be opened).
int open_device(const char* path);
// 0 for a touch screen of any protocol (touchProtocol), -1 for anything else and for a negative
// descriptor.
int isTouchDevice(int fd);
// How the device reports touches, from its capabilities (touchProtocolOf); None for a negative
// descriptor.
TouchProtocol touchProtocol(int fd);

// Rescans event0 to event15: closes every slot, opens each node again (a multi-touch screen is
// closed again), prints what each is, sets the cursor's mode by the presence of a relative pointer
// device and the running mouse test's result, resets the lock keys and their LEDs and centres the
// pointer. 0 if at least one node could be opened, else -1.
int eventInit();
// Closes all 16 slots. 0.
int eventTerm();
// Opens event<index> (index clamped to 0..15) into its slot, closing what the slot held. 0 if the
// node could be opened (a multi-touch screen is closed again and leaves the slot empty), else -1.
int eventOpen(int index);
// Stops watching slot `index` and closes it, if it is open. 0.
int eventClose(int index);
// Prints the name and capabilities of slot `index`; a relative pointer device puts the cursor into
// pointer mode and passes a running mouse test. 0.
int eventInfo(int index);
// 1 if an open slot's device has exactly this name, else 0.
int eventexist(const char* name);
// Writes one EV_LED record (LED_NUML, LED_CAPSL, LED_SCROLLL; value 1 on, 0 off) to every open slot. 0.
int setKeyLed(int led, int value);

// The descriptors now open: the touch screen and slot `index` (-1: none).
int touchScreenFd();
int eventSlotFd(int index);

// Capability bits as the evdev queries give them: bit n is bit n % 8 of byte n / 8.
bool hasCapabilityBit(const uint8_t* bits, size_t bytes, int bit);
// A type-A multi-touch screen, from its 8 bytes of absolute axes: ABS_MT_TOUCH_MAJOR,
// ABS_MT_POSITION_X and ABS_MT_POSITION_Y.
bool isMultiTouchScreen(const uint8_t* absBits, size_t bytes);
// The touch protocol of a device with these absolute axes and keys: type B (slot and tracking id
// beside the positions), type A (isMultiTouchScreen), single touch (ABS_X, ABS_Y and BTN_TOUCH, no
// multi-touch positions and no pen: a pen tablet is no touch screen), or None.
TouchProtocol touchProtocolOf(const uint8_t* absBits, size_t absBytes, const uint8_t* keyBits, size_t keyBytes);
// A pointer mouse, from the first byte of its relative axes: REL_X or REL_Y.
bool isPointerMouse(uint8_t relBits);
