// What the input layer tells whoever listens, in the order they registered: a rescan of the devices
// starts, finds a relative pointer device, ends; a key is released. The cursor and the key and
// mouse tests listen; the input layer knows none of them.
#pragma once

class InputListener {
public:
    // A rescan (eventInit) begins: no pointer device is known until one is found.
    virtual void scanStarted() {}
    // The rescan found a relative pointer device (a mouse).
    virtual void pointerDeviceFound() {}
    // The rescan is over.
    virtual void scanEnded() {}
    // A key with this default-map value was released.
    virtual void keyReleased(int /*key*/) {}

protected:
    InputListener() = default;
    ~InputListener() = default;
};

// A listener registers for as long as it lives; registering twice counts once.
void addInputListener(InputListener* listener);
void removeInputListener(InputListener* listener);

// Calls `what` on every listener, in the order of registration; one that goes meanwhile is skipped.
void announceInput(void (InputListener::*what)());
void announceKeyReleased(int key);
