// The key and mouse tests of the quick test. Both return from execute() at once; their verdicts come
// later from the input machinery: the key translator's released keys and a one-second timer for the
// key test, the device scans (input/evdev.h) for the mouse test. Each opens the input devices when
// it starts (a rescan), so that it never depends on another test having opened them.
#pragma once

#include "input/listeners.h"
#include "testfun/log.h"

// Asks for Menu, Back (the device's Back key gives VK_Previous), VOL+ and VOL-, each within five
// seconds of its prompt, in any order: passes when all four have been released, fails when six
// seconds pass without one of them. While it runs, every released key is shown in the log; before
// and after, it hears no key.
class InputItem : public TestItem, private InputListener {
public:
    // The new item is the key test for as long as it lives.
    explicit InputItem(const char* name);
    ~InputItem() override;
    // Opens the input devices and starts over: the first prompt and the timer. TEST_PENDING; the
    // result follows with the test-finished message.
    int execute(Log* log) override;
    // A line in the log that execute() was given (none before that).
    void Message(const char* text);
    // From execute() until its verdict.
    bool running() const { return m_running; }
    // The verdict: the result, and the test-finished message to the quick test.
    void finish(int result);

    // The key test, or null.
    static InputItem* current();

private:
    void keyReleased(int key) override;

    Log* m_log = nullptr;
    bool m_running = false;
};

// Rescans the input devices; passes when a relative pointer device is present, never fails. It
// follows every rescan, its own and the hot-plug monitor's.
class MouseItem : public TestItem, private InputListener {
public:
    explicit MouseItem(const char* name);
    ~MouseItem() override;
    // TEST_STARTED: the run goes on, the result follows the devices.
    int execute(Log* log) override;
    // The mouse test, or null.
    static MouseItem* current();

private:
    // Open again until a mouse is seen ("[--I] mouse set UNKNOW "), passed when one is ("[--I] mouse
    // set TEST_PASS "); at the end of the rescan a pass is reported to the quick test, which takes
    // it whenever it comes, in the test's run or after it.
    void scanStarted() override;
    void pointerDeviceFound() override;
    void scanEnded() override;
};

// The running key test's step for a released key (its default-map value); nothing while it does
// not run.
void inputKeyReleased(int key);
// The key test's one-second timer; `data` is not used.
void InputCheckProc(void* data, int id);
