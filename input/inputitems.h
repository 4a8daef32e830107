// The key and mouse tests of the quick test. Both return from execute() at once; their verdicts come
// later from the input machinery: the key translator's released keys and a one-second timer for the
// key test, the device scans (input/evdev.h) for the mouse test.
#pragma once

#include "testfun/log.h"

// Asks for Menu, Back (the device's Back key gives VK_Previous), VOL+ and VOL-, each within five
// seconds of its prompt, in any order: passes when all four have been released, fails when six
// seconds pass without one of them. Every released key is shown in the log.
class InputItem : public TestItem {
public:
    // The new item is the key test for as long as it lives.
    explicit InputItem(const char* name);
    ~InputItem() override;
    // Starts over: the first prompt and the timer. TEST_PENDING; the result follows with the
    // test-finished message.
    int execute(Log* log) override;
    // A line in the log that execute() was given (none before that).
    void Message(const char* text);

    // The key test, or null.
    static InputItem* current();

private:
    Log* m_log = nullptr;
};

// Rescans the input devices; passes while a relative pointer device is present, never fails.
class MouseItem : public TestItem {
public:
    explicit MouseItem(const char* name);
    ~MouseItem() override;
    // TEST_STARTED: the run goes on, the result follows the devices.
    int execute(Log* log) override;

    // The mouse test, or null.
    static MouseItem* current();
};

// The key test's step for a released key (its default-map value).
void inputKeyReleased(int key);
// The key test's one-second timer; `data` is not used.
void InputCheckProc(void* data, int id);
