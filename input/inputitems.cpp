/*
 * Drives two tests from events. In the key test a released key marks its entry in a table, and the
 * first unmarked entry gives the next prompt and a new timer; ticks without such a key add up to a
 * failure, and both ways end in finish(). The mouse test turns the announcements of a device scan
 * into a reset, a pass and a report. For each test a file-wide pointer names the newest item, the
 * one that listens.
 */
#include "input/inputitems.h"

#include "common/appids.h"
#include "input/evdev.h"
#include "input/keymap.h"
#include "input/texts.h"
#include "lumo/guiapp.h"
#include "lumo/msgloop.h"

#include <cstdio>

namespace {

constexpr int kTickMs = 1000;
constexpr int kTicksShown = 5;  // the sixth tick after a prompt is the time-out
constexpr size_t kLineBytes = 50;
constexpr size_t kTickBytes = 12;  // any int

// The key is compared with a released key's default-map value, so Shift and Caps Lock do not
// matter. The table's order is that of the prompts; the keys may come in another.
struct TestKey {
    int done;
    int key;
    const char* prompt;
};

TestKey s_testKey[] = {
    {0, VK_Menu, TXT_PROMPT_MENU},
    {0, VK_Previous, TXT_PROMPT_BACK},
    {0, VK_VolUp, TXT_PROMPT_VOLUP},
    {0, VK_VolDown, TXT_PROMPT_VOLDOWN},
};

// showInput uses this unchecked, so inputKeyReleased and InputCheckProc test it first.
InputItem* s_input = nullptr;
MouseItem* s_mouseTest = nullptr;
int s_inputTimer = 0;
int s_ticks = 0;

void stopTimer()
{
    if (s_inputTimer != 0)
        if (GuiApp* app = theGuiApp()) app->msgLoop().delTimer(s_inputTimer);
    // 0 stands for no timer. Clearing the id also makes InputCheckProc ignore a tick that still
    // comes from the old one.
    s_inputTimer = 0;
    s_ticks = 0;
}

// A fresh six-second window for the prompt just shown.
void restartTimer()
{
    stopTimer();
    if (GuiApp* app = theGuiApp()) s_inputTimer = app->msgLoop().addTimer(kTickMs, InputCheckProc, s_input);
}

void showInput(const char* text) { s_input->Message(text); }

}  // namespace

InputItem::InputItem(const char* name) : TestItem(name, false)
{
    if (s_input) removeInputListener(s_input);
    s_input = this;
    addInputListener(this);
}

InputItem::~InputItem()
{
    // An item replaced by a newer one left the listeners at that moment; the timer and s_input now
    // belong to the newer one.
    if (s_input != this) return;
    removeInputListener(this);
    stopTimer();
    s_input = nullptr;
}

void InputItem::keyReleased(int key) { inputKeyReleased(key); }

int InputItem::execute(Log* log)
{
    eventTerm();
    eventInit();
    // Set before the first prompt, since Message drops its text without a log.
    m_log = log;
    m_running = true;
    Message(TXT_PRESS_KEYS);
    for (TestKey& entry : s_testKey) entry.done = 0;
    Message(s_testKey[0].prompt);
    restartTimer();
    setResult(RESULT_UNTESTED);
    return TEST_PENDING;
}

void InputItem::finish(int result)
{
    // Timer and running flag are cleared before the result goes out, so a later key or tick cannot
    // give a second verdict.
    stopTimer();
    m_running = false;
    setResult(result);
    postTestFinished();
}

void InputItem::Message(const char* text)
{
    // A text, never a format: the released key's line may hold a '%'.
    if (m_log) m_log->Message("%s", text);
}

InputItem* InputItem::current() { return s_input; }

MouseItem::MouseItem(const char* name) : TestItem(name, true)
{
    if (s_mouseTest) removeInputListener(s_mouseTest);
    s_mouseTest = this;
    addInputListener(this);
}

MouseItem::~MouseItem()
{
    if (s_mouseTest != this) return;
    removeInputListener(this);
    s_mouseTest = nullptr;
}

int MouseItem::execute(Log* log)
{
    log->Message("%s", TXT_PLUG_MOUSE);
    eventTerm();
    eventInit();
    return TEST_STARTED;
}

void MouseItem::scanStarted()
{
    std::puts("[--I] mouse set UNKNOW ");
    setResult(RESULT_UNTESTED);
}

void MouseItem::pointerDeviceFound()
{
    std::puts("[--I] mouse set TEST_PASS ");
    setResult(RESULT_PASS);
}

void MouseItem::scanEnded()
{
    // scanStarted cleared the result, so a pass here comes from this scan; without a mouse nothing
    // is reported.
    if (getResult() == RESULT_PASS) postItemReport(this);
}

MouseItem* MouseItem::current() { return s_mouseTest; }

void inputKeyReleased(int key)
{
    if (!s_input || !s_input->running()) return;
    char line[kLineBytes] = {};
    if (const char* name = virtualKeyName(key))
        std::snprintf(line, sizeof line, "input: %s", name);
    else
        std::snprintf(line, sizeof line, "input: %c", static_cast<char>(key));
    showInput(line);

    TestKey* pressed = nullptr;
    for (TestKey& entry : s_testKey) {
        if (entry.key == key) {
            pressed = &entry;
            break;
        }
    }
    // Any other key is shown in the log but does not renew the time window.
    if (!pressed) return;
    pressed->done = 1;
    // If VOL+ is released while Menu is prompted, VOL+ is marked and Menu is prompted again with a
    // fresh window.
    for (const TestKey& entry : s_testKey) {
        if (!entry.done) {
            showInput(entry.prompt);
            restartTimer();
            return;
        }
    }
    s_input->finish(RESULT_PASS);
}

void InputCheckProc(void*, int id)
{
    if (id != s_inputTimer || !s_input) return;
    if (++s_ticks <= kTicksShown) {
        char tick[kTickBytes] = {};
        std::snprintf(tick, sizeof tick, "%d", s_ticks);
        showInput(tick);
        return;
    }
    s_input->finish(RESULT_FAIL);
}
