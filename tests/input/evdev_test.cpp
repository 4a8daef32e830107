// The input devices through the fake evdev drivers and the real read handler: the scans, what each
// device's records make of the windows' input, the lock keys and their LEDs, and devices that go.
#include "device_fixture.h"
#include "stdout_capture.h"

#include "lumo/guirt.h"
#include "lumo/keys.h"
#include "lumo/screen.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <fcntl.h>
#include <unistd.h>

using fake::EvdevRecord;
using fake::FakeEvdev;
using fake::TouchReports;
using testsupport::ScopedCwd;
using testsupport::ScopedEnv;
using testsupport::StdoutCapture;
using testsupport::TempDir;

namespace {

using inputtest::DeviceTest;
using Strings = std::vector<std::string>;

const EvdevRecord kSync{EV_SYN, SYN_REPORT, 0};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The LED records written to a keyboard since `from`, as "led:value", each write one whole record.
Strings ledWrites(const FakeEvdev& keyboard, size_t from = 0)
{
    // `from` is an index into the writes, not into the LEDs: a test notes writes().size() and
    // later passes it to see only what came after. In the texts, LED 0 is Num Lock, 1 Caps Lock
    // and 2 Scroll Lock.
    Strings leds;
    for (size_t i = from; i < keyboard.writes().size(); ++i) {
        const FakeEvdev::Write& write = keyboard.writes()[i];
        EXPECT_EQ(write.length, sizeof(struct input_event));
        for (const EvdevRecord& record : write.records) {
            EXPECT_EQ(record.type, EV_LED);
            leds.push_back(std::to_string(record.code) + ":" + std::to_string(record.value));
        }
    }
    return leds;
}

// The number is the one the window receives, a VK_ code or a character, not the kernel's KEY_ code
// that the fake device sends.
std::string down(int key) { return "down " + std::to_string(key); }
std::string up(int key) { return "up " + std::to_string(key); }

}  // namespace

TEST(DeviceClasses, FromTheCapabilityBits)
{
    // Builds the bit array as the kernel reports it: code / 8 picks the byte, code % 8 the bit.
    // ABS_MT_POSITION_X is 53, so it becomes bit 5 of byte 6. Eight bytes cover codes 0 to 63,
    // which is all of the ABS range.
    auto absBits = [](std::initializer_list<int> codes) {
        std::vector<uint8_t> bits(8, 0);
        for (int code : codes) bits[code / 8] |= static_cast<uint8_t>(1u << (code % 8));
        return bits;
    };
    // The three axes are needed together; further axes do no harm.
    struct Case {
        const char* what;
        std::vector<uint8_t> abs;
        bool multiTouch;
    } touchCases[] = {
        {"touch major and both positions", absBits({ABS_MT_TOUCH_MAJOR, ABS_MT_POSITION_X, ABS_MT_POSITION_Y}), true},
        {"and more", absBits({ABS_X, ABS_Y, ABS_PRESSURE, ABS_MT_TOUCH_MAJOR, ABS_MT_POSITION_X, ABS_MT_POSITION_Y}), true},
        {"no touch major (a tablet)", absBits({ABS_X, ABS_Y, ABS_MT_POSITION_X, ABS_MT_POSITION_Y}), false},
        {"no y", absBits({ABS_MT_TOUCH_MAJOR, ABS_MT_POSITION_X}), false},
        {"nothing", absBits({}), false},
    };
    for (const Case& c : touchCases) EXPECT_EQ(isMultiTouchScreen(c.abs.data(), c.abs.size()), c.multiTouch) << c.what;
    // Fewer bytes than the bits need: the missing ones count as clear.
    std::vector<uint8_t> all = absBits({ABS_MT_TOUCH_MAJOR, ABS_MT_POSITION_X, ABS_MT_POSITION_Y});
    // The three codes are 48, 53 and 54, all in byte 6. A length of 6 ends just before that byte,
    // so the answer must be no although the bits are set in memory: the length has to be
    // respected.
    EXPECT_FALSE(isMultiTouchScreen(all.data(), 6));

    // Key codes run much higher than axes, so the array is sized by KEY_MAX. BTN_TOUCH, 330, is
    // bit 2 of byte 41.
    auto keyBits = [](std::initializer_list<int> codes) {
        std::vector<uint8_t> bits(KEY_MAX / 8 + 1, 0);
        for (int code : codes) bits[code / 8] |= static_cast<uint8_t>(1u << (code % 8));
        return bits;
    };
    // The protocol needs both bit arrays. Slots with tracking ids make type B, with or without a
    // touch major; without them a touch major makes type A. Single touch needs BTN_TOUCH and no
    // pen tool, and multi-touch positions without a touch major rule it out.
    struct ProtocolCase {
        const char* what;
        std::vector<uint8_t> abs;
        std::vector<uint8_t> keys;
        TouchProtocol protocol;
    } protocolCases[] = {
        {"type A", absBits({ABS_MT_TOUCH_MAJOR, ABS_MT_POSITION_X, ABS_MT_POSITION_Y}), keyBits({}), TouchProtocol::MultiTouchA},
        {"type B", absBits({ABS_MT_SLOT, ABS_MT_TRACKING_ID, ABS_MT_POSITION_X, ABS_MT_POSITION_Y}), keyBits({BTN_TOUCH}),
         TouchProtocol::MultiTouchB},
        {"type B with a touch major", absBits({ABS_MT_SLOT, ABS_MT_TRACKING_ID, ABS_MT_TOUCH_MAJOR, ABS_MT_POSITION_X, ABS_MT_POSITION_Y}),
         keyBits({}), TouchProtocol::MultiTouchB},
        {"slots without tracking ids", absBits({ABS_MT_SLOT, ABS_MT_POSITION_X, ABS_MT_POSITION_Y}), keyBits({}), TouchProtocol::None},
        {"single touch", absBits({ABS_X, ABS_Y, ABS_PRESSURE}), keyBits({BTN_TOUCH}), TouchProtocol::SingleTouch},
        {"a pen tablet", absBits({ABS_X, ABS_Y, ABS_PRESSURE}), keyBits({BTN_TOUCH, BTN_TOOL_PEN}), TouchProtocol::None},
        {"positions without BTN_TOUCH (a joystick)", absBits({ABS_X, ABS_Y}), keyBits({BTN_TRIGGER}), TouchProtocol::None},
        {"multi-touch positions without a touch major", absBits({ABS_X, ABS_Y, ABS_MT_POSITION_X, ABS_MT_POSITION_Y}),
         keyBits({BTN_TOUCH}), TouchProtocol::None},
    };
    for (const ProtocolCase& c : protocolCases)
        EXPECT_EQ(touchProtocolOf(c.abs.data(), c.abs.size(), c.keys.data(), c.keys.size()), c.protocol) << c.what;

    // The argument is a mask with one bit per relative axis, so REL_X is 1 and REL_Y is 2. Either
    // one is enough; a device with only other axes, such as a wheel, is no pointer.
    EXPECT_TRUE(isPointerMouse(1u << REL_X));
    EXPECT_TRUE(isPointerMouse(1u << REL_Y));
    EXPECT_FALSE(isPointerMouse(1u << REL_Z | 1u << REL_HWHEEL));
    EXPECT_FALSE(isPointerMouse(0));
}

TEST_F(DeviceTest, AKeyboardOnEvent0AndATouchScreenOnEvent1)
{
    auto keyboard = FakeEvdev::keyboard();
    auto touch = FakeEvdev::touchScreen();
    nodes.plug("event0", keyboard);
    const std::string touchNode = nodes.plug("event1", touch);

    StdoutCapture out;
    // The touch screen is opened first, and the general scan that follows must leave its node
    // alone. Were event1 opened again there, each touch would be reported twice.
    EXPECT_EQ(initEventTouchScreen(), 0);
    EXPECT_GE(touchScreenFd(), 0);
    EXPECT_EQ(eventInit(), 0);
    EXPECT_GE(eventSlotFd(0), 0);
    EXPECT_EQ(eventSlotFd(1), -1);  // the touch screen is opened once, by the scan
    EXPECT_EQ(touch->openCount(), 1);
    EXPECT_EQ(keyboard->openCount(), 1);
    // The capture ends here, after both scans, because the expected lines contain the descriptor
    // numbers that the scans were given.
    std::string text = out.finish();
    EXPECT_TRUE(contains(text, "[--I]open " + touchNode + " Two TouchScreen event.\n")) << text;
    EXPECT_TRUE(contains(text, "[Linux Event] open \"" + nodes.path("event0") + "\", fd = " +
                                   std::to_string(eventSlotFd(0)) + "\n"))
        << text;
    EXPECT_TRUE(contains(text, "[Linux Event] name: [fake keyboard]\n[Linux Event] cap: EV_KEY||\n"
                               "[Linux Event] is pointer mouse? no.\n"))
        << text;
    // Names are compared whole, so "fake" does not match. The touch screen is open, but not in one
    // of the scan's slots, and does not count as present.
    EXPECT_EQ(eventexist("fake keyboard"), 1);
    EXPECT_EQ(eventexist("fake"), 0);
    EXPECT_EQ(eventexist("fake touch screen"), 0);

    // No device is ever inherited by a command, and none blocks the loop.
    for (const auto& device : {keyboard, touch})
        for (int flags : device->openFlags()) EXPECT_EQ(flags & (O_CLOEXEC | O_NONBLOCK | O_ACCMODE), O_CLOEXEC | O_NONBLOCK | O_RDWR);

    // Keyboard and touch screen are both readable before the loop runs once. The lift sends no
    // position of its own to the window's eyes: the release has to appear at 130,90, where the
    // last move was.
    keyboard->key(KEY_ENTER, 1);
    keyboard->key(KEY_ENTER, 0);
    touch->touch(120, 80);
    touch->touch(130, 90);
    touch->lift();
    gui.settle();
    EXPECT_EQ(window->take(), (Strings{down(VK_Select), up(VK_Select), "press 120,80", "move 130,90", "release 130,90"}));
}

TEST_F(DeviceTest, AScanSucceedsWhenANodeOpensAndClampsItsIndex)
{
    // The result says whether some node could be opened, not whether a slot is in use at the end.
    // That is why the touch screen below gives 0 while its slot stays -1.
    EXPECT_EQ(eventInit(), -1);  // no node at all
    auto touch = FakeEvdev::touchScreen();
    nodes.plug("event4", touch);
    EXPECT_EQ(eventInit(), 0);  // a touch screen, opened and closed again, counts
    EXPECT_EQ(eventSlotFd(4), -1);
    // The general scan only looks at a touch screen; keeping it open is left to
    // initEventTouchScreen. Nothing may stay open here, since that function has not been called.
    EXPECT_EQ(touch->openCount(), 0);

    auto first = FakeEvdev::keyboard("first");
    auto last = FakeEvdev::keyboard("last");
    nodes.plug("event0", first);
    nodes.plug("event15", last);
    // Indexes are held to 0 to 15: 20 opens event15 and -3 opens event0. Without this, the index
    // would reach outside the slots.
    EXPECT_EQ(eventOpen(20), 0);
    EXPECT_EQ(eventOpen(-3), 0);
    EXPECT_EQ(eventOpen(-3), 0);  // an open slot is closed before it is opened again
    EXPECT_GE(eventSlotFd(15), 0);
    // Slot 0 was opened twice, so a count of 1 proves that the earlier descriptor was closed and
    // not just overwritten.
    EXPECT_EQ(first->openCount(), 1);
    EXPECT_EQ(last->openCount(), 1);
    // An index within the range but without a node fails.
    EXPECT_EQ(eventOpen(7), -1);

    // A directory that does not exist and a descriptor that is not open are both reported as -1.
    EXPECT_EQ(scan_dir(root.file("dev/nothing").c_str()), -1);
    EXPECT_EQ(isTouchDevice(-1), -1);
}

TEST_F(DeviceTest, PositionAxesWithoutATouchMajorAreNoTouchScreen)
{
    auto tablet = FakeEvdev::tablet();
    nodes.plug("event2", tablet);
    // The search for a touch screen passes the tablet over, which leaves it to the general scan to
    // keep it in slot 2.
    initEventTouchScreen();
    EXPECT_EQ(touchScreenFd(), -1);
    EXPECT_EQ(eventInit(), 0);
    ASSERT_GE(eventSlotFd(2), 0);
    EXPECT_EQ(isTouchDevice(eventSlotFd(2)), -1);
    // Being no touch screen does not silence the device: its position records still go through the
    // type-A decoding and press at 300,200.
    send(*tablet, {{EV_ABS, ABS_MT_POSITION_X, 300}, {EV_ABS, ABS_MT_POSITION_Y, 200}, kSync});
    // This report has no position, so the release uses the one held from the report before.
    send(*tablet, {{EV_ABS, ABS_MT_TOUCH_MAJOR, 0}, kSync});
    EXPECT_EQ(window->take(), (Strings{"press 300,200", "release 300,200"}));
}

TEST_F(DeviceTest, ReadsTakeWholeRecordsAndASyncEndsOnlyAnAbsoluteReport)
{
    auto keyboard = FakeEvdev::keyboard();
    auto tablet = FakeEvdev::tablet();
    nodes.plug("event0", keyboard);
    nodes.plug("event1", tablet);
    ASSERT_EQ(eventInit(), 0);

    // Two whole records and the start of a third in one read: the part is dropped.
    std::string bytes = fake::evdevBytes({{EV_KEY, KEY_ENTER, 1}, {EV_KEY, KEY_ENTER, 0}, {EV_KEY, KEY_A, 1}});
    // Cutting half a record off the end leaves KEY_A incomplete. If the part were decoded, or kept
    // and joined to the next read, a stray key would show up here or in the next check.
    keyboard->sendBytes(bytes.substr(0, bytes.size() - sizeof(struct input_event) / 2));
    gui.settle();
    EXPECT_EQ(window->take(), (Strings{down(VK_Select), up(VK_Select)}));

    // A sync after a key ends no position report, so the key must arrive alone, with no pointer
    // event beside it.
    send(*keyboard, {{EV_KEY, KEY_ENTER, 1}, kSync});
    EXPECT_EQ(window->take(), Strings{down(VK_Select)});
    send(*tablet, {{EV_ABS, ABS_MT_POSITION_X, 10}, {EV_ABS, ABS_MT_POSITION_Y, 20}, kSync});
    send(*tablet, {{EV_ABS, ABS_MT_TOUCH_MAJOR, 0}, kSync});
    EXPECT_EQ(window->take(), (Strings{"press 10,20", "release 10,20"}));
}

TEST_F(DeviceTest, CapsLockAndShiftWithTheKeyboardsLeds)
{
    auto keyboard = FakeEvdev::keyboard();
    nodes.plug("event0", keyboard);
    ASSERT_EQ(eventInit(), 0);
    // The scan sets each of the three LEDs itself, so the lights agree with the lock states it has
    // just reset, whatever the keyboard showed before.
    EXPECT_EQ(ledWrites(*keyboard), (Strings{"0:1", "1:0", "2:0"}));  // Num Lock on, the others off
    // From here on, only writes after this mark are compared, so each step sees its own.
    size_t seen = keyboard->writes().size();

    // The steps build on each other: each starts with the locks and Shift keys as the one before
    // left them. Caps Lock stays on from the first, and Shift is held from the third into the
    // fourth. A step moved or removed changes what the later ones expect.
    struct Step {
        const char* what;
        std::vector<std::pair<int, int>> keys;  // code, value
        Strings delivered;
        Strings leds;
    } steps[] = {
        {"Caps Lock on", {{KEY_CAPSLOCK, 1}, {KEY_CAPSLOCK, 0}}, {}, {"1:1", "0:1"}},
        {"a with Caps Lock", {{KEY_A, 1}, {KEY_A, 0}}, {down('A'), up('a')}, {}},
        {"Shift and Caps Lock", {{KEY_LEFTSHIFT, 1}, {KEY_A, 1}, {KEY_A, 0}}, {down('a'), up('a')}, {}},
        {"Shift and 1", {{KEY_1, 1}, {KEY_1, 0}, {KEY_LEFTSHIFT, 0}}, {down('!'), up('1')}, {}},
        {"Shift and space", {{KEY_RIGHTSHIFT, 1}, {KEY_SPACE, 1}, {KEY_RIGHTSHIFT, 0}}, {down(' ')}, {}},
        {"an auto-repeat toggles again", {{KEY_CAPSLOCK, 1}, {KEY_CAPSLOCK, 2}}, {}, {"1:0", "0:1", "1:1", "0:1"}},
        {"the Back key", {{KEY_BACK, 1}, {KEY_BACK, 0}}, {down(VK_Previous), up(VK_Previous)}, {}},
    };
    // A press goes through Shift and Caps Lock, a release does not: with Caps Lock on, A gives
    // down 'A' but up 'a'. Caps Lock affects letters only, so Shift and 1 is still '!'. Lock and
    // Shift keys are not passed to the window.
    for (const Step& step : steps) {
        for (const auto& [code, value] : step.keys) keyboard->key(code, value);
        gui.settle();
        EXPECT_EQ(window->take(), step.delivered) << step.what;
        // A Caps Lock press writes its own LED and then Num Lock's again, hence "1:1", "0:1". The
        // auto-repeat counts as a press: off and on again, which makes four writes and leaves the
        // lock on.
        EXPECT_EQ(ledWrites(*keyboard, seen), step.leds) << step.what;
        seen = keyboard->writes().size();
    }

    // A rescan puts the locks back: Caps Lock off.
    ASSERT_EQ(eventInit(), 0);
    // The steps ended with Caps Lock on, so a small 'a' here shows that the second scan really
    // reset it.
    send(*keyboard, {{EV_KEY, KEY_A, 1}, kSync});
    EXPECT_EQ(window->take(), Strings{down('a')});
}

TEST_F(DeviceTest, NumLockSwitchesTheKeypad)
{
    auto keyboard = FakeEvdev::keyboard();
    nodes.plug("event0", keyboard);
    ASSERT_EQ(eventInit(), 0);
    // Num Lock is on after the scan, so the first presses give characters. After the toggle, KP8
    // gives VK_Up.
    keyboard->key(KEY_KP8, 1);
    keyboard->key(KEY_KPDOT, 1);
    keyboard->key(KEY_NUMLOCK, 1);
    keyboard->key(KEY_KP8, 1);
    keyboard->key(KEY_KP8, 0);
    keyboard->key(KEY_KPDOT, 1);
    gui.settle();
    // As with Shift, the release ignores the lock: KP8 goes down as VK_Up and comes up as '8'. The
    // keypad's dot has no second meaning here and stays '.'.
    EXPECT_EQ(window->take(), (Strings{down('8'), down('.'), down(VK_Up), up('8'), down('.')}));
    // The first three writes are those of the scan. The toggle then writes Caps Lock's LED, still
    // off, and Num Lock's, now off.
    EXPECT_EQ(ledWrites(*keyboard, 3), (Strings{"1:0", "0:0"}));
}

TEST_F(DeviceTest, AMouseMovesTheCursorWithinTheScreenAndItsButtonsPointAndOpenTheMenu)
{
    // Started before the scan, since it is the scan that finds the mouse and has the arrow shown.
    inputtest::StartedCursor cursor;
    auto mouse = FakeEvdev::mouse();
    nodes.plug("event3", mouse);
    ASSERT_EQ(eventInit(), 0);
    Screen& screen = gui.rt().screen();
    EXPECT_TRUE(screen.cursorVisible());  // a pointer device: the arrow is shown
    // Sends one movement and returns where the cursor ended up. X and Y are separate records and
    // each is applied by itself, so one call makes two pointer events even when one of them is 0.
    auto cursorAt = [&](int dx, int dy) {
        send(*mouse, {{EV_REL, REL_X, dx}, {EV_REL, REL_Y, dy}, kSync});
        return std::to_string(screen.cursorPos().x) + "," + std::to_string(screen.cursorPos().y);
    };
    EXPECT_EQ(cursorAt(0, 0), "400,240");  // centred by the scan
    // 400 - 1000 is -600, held at the left edge; the other axis is untouched.
    EXPECT_EQ(cursorAt(-1000, 0), "0,240");
    EXPECT_EQ(cursorAt(5000, 5000), "800,480");         // the screen's size itself is allowed
    EXPECT_EQ(cursorAt(INT_MAX, INT_MAX), "800,480");   // added in 64 bits: no wrap
    // The same at the other end: the largest negative step from 800,480 stops at 0,0 instead of
    // wrapping to the far side.
    EXPECT_EQ(cursorAt(INT_MIN, INT_MIN), "0,0");
    // Puts the cursor at a known place away from the edges, so that the button events below have
    // distinct positions.
    EXPECT_EQ(cursorAt(100, 100), "100,100");
    EXPECT_TRUE(window->take().empty());  // moves without a button press nothing

    send(*mouse, {{EV_KEY, BTN_LEFT, 1}, kSync});
    // With the left button held, this one call gives two moves to the same place, one for X +10
    // and one for Y +0. That is why "move 110,100" is expected twice.
    EXPECT_EQ(cursorAt(10, 0), "110,100");
    send(*mouse, {{EV_KEY, BTN_LEFT, 0}, kSync});
    send(*mouse, {{EV_KEY, BTN_RIGHT, 1}, kSync});
    send(*mouse, {{EV_KEY, BTN_RIGHT, 0}, kSync});
    // The right button makes no pointer event: its press and release together give a single
    // VK_Menu press, with no release after it.
    EXPECT_EQ(window->take(), (Strings{"press 100,100", "move 110,100", "move 110,100", "release 110,100", down(VK_Menu)}));

    // The loop has to run once for the reader to notice that the device is gone. The scan then
    // finds no node, so it returns -1 and the cursor is hidden again.
    nodes.unplug("event3");
    gui.settle();
    ASSERT_EQ(eventInit(), -1);
    EXPECT_FALSE(screen.cursorVisible());  // touch only again
}

TEST_F(DeviceTest, KeypadOverridesFromTheConfiguration)
{
    TempDir work;
    // Each value tries a different edge: zero, a code that takes no effect, a number beyond 32
    // bits, text, and a hundred digits, too long for 64 bits as well. Only stop=200 names a key
    // that the test then sees changed.
    work.write("config.ini", "[keypad]\nclear=0\nleft=600\nstop=200\nvolUp=4294967497\nmenu=abc\npower=" +
                                 std::string(100, '9') + "\n");
    // The configuration is looked up in the working directory, so the change must come before
    // setCustomizedMap is called.
    ScopedCwd cwd(work.path());
    auto keyboard = FakeEvdev::keyboard();
    nodes.plug("event0", keyboard);
    ASSERT_EQ(eventInit(), 0);

    // The overrides are written on top of the built-in maps, so those are filled first; in the
    // other order they would wipe the overrides out.
    setDefaultMap();
    setShiftMap();
    StdoutCapture out;
    setCustomizedMap();
    // The lines follow the function's own order, not the file's: "stop" is third in the file and
    // fifth here. Numbers that are too large are held at 2147483647, and text reads as 0.
    EXPECT_EQ(out.finish(), "[Linux Event] ini \"clear\" = 0\n"
                            "[Linux Event] ini \"left\" = 600\n"
                            "[Linux Event] ini \"volUp\" = 2147483647\n"
                            "[Linux Event] ini \"menu\" = 0\n"
                            "[Linux Event] ini \"stop\" = 200\n"
                            "[Linux Event] ini \"power\" = 2147483647\n");
    // 4294967497 is 201 once it wraps around 32 bits: it must not reach KEY_PAUSECD.
    for (int code : {KEY_PLAYCD, KEY_PAUSECD, KEY_LEFT, KEY_BACKSPACE}) keyboard->key(code, 1);
    keyboard->key(KEY_LEFTSHIFT, 1);
    // The same key with Shift held still gives VK_PlayPause: the override changes the plain map
    // only.
    keyboard->key(KEY_PLAYCD, 1);
    gui.settle();
    // Four keys were pressed before Shift, but only three events stand here before VK_PlayPause:
    // KEY_PAUSECD gives nothing. KEY_LEFT and KEY_BACKSPACE keep their usual meaning, so the odd
    // values did not disturb them.
    EXPECT_EQ(window->take(), (Strings{down(86), down(VK_Left), down(VK_Back), down(VK_PlayPause)}));
}

TEST_F(DeviceTest, AVanishedDeviceIsClosedAndTheLoopGoesQuiet)
{
    auto keyboard = FakeEvdev::keyboard();
    auto touch = FakeEvdev::touchScreen();
    nodes.plug("event0", keyboard);
    nodes.plug("event1", touch);
    initEventTouchScreen();
    ASSERT_EQ(eventInit(), 0);
    // Noted while the devices are open; once they are gone the slots read -1, and the numbers are
    // still needed for the checks below.
    const int keyboardFd = eventSlotFd(0);
    const int touchFd = touchScreenFd();

    StdoutCapture out;
    nodes.unplug("event0");
    nodes.unplug("event1");
    gui.settle();  // fails if the loop keeps serving them
    EXPECT_EQ(eventSlotFd(0), -1);
    EXPECT_EQ(touchScreenFd(), -1);
    // The count covers both devices, so neither descriptor may be left open after the unplugging.
    EXPECT_EQ(kernel.openCount(), 0);
    // The loop answers -1 for a descriptor it has no handler for. A handler left behind would be
    // called for whatever is opened next under the same number.
    EXPECT_EQ(gui.rt().msgLoop().unregisterHandler(keyboardFd), -1);
    EXPECT_EQ(gui.rt().msgLoop().unregisterHandler(touchFd), -1);
    std::string text = out.finish();
    EXPECT_TRUE(contains(text, "[Linux Event] fd = " + std::to_string(keyboardFd) + " is gone\n")) << text;
    EXPECT_TRUE(contains(text, "[Linux Event] fd = " + std::to_string(touchFd) + " is gone\n")) << text;
}

TEST_F(DeviceTest, RescansNeverLeakDescriptors)
{
    nodes.plug("event0", FakeEvdev::keyboard());
    nodes.plug("event1", FakeEvdev::touchScreen());
    nodes.plug("event2", FakeEvdev::mouse());
    initEventTouchScreen();
    ASSERT_EQ(eventInit(), 0);
    // The count after the first scan is the measure for all later rounds: one descriptor each for
    // keyboard, touch screen and mouse.
    const int open = kernel.openCount();
    EXPECT_EQ(open, 3);
    // Each round closes and reopens the scan's devices while the touch screen is never closed
    // explicitly. One descriptor forgotten per round would show as 4 in the first and grow from
    // there.
    for (int i = 0; i < 10; ++i) {
        eventTerm();
        EXPECT_EQ(eventInit(), 0);
        initEventTouchScreen();
        EXPECT_EQ(kernel.openCount(), open) << "rescan " << i;
    }
    // The touch screen and the scan's slots are let go by separate calls, and after both nothing
    // may be open.
    closeEventTouchScreen();
    eventTerm();
    EXPECT_EQ(kernel.openCount(), 0);
}

TEST_F(DeviceTest, DescriptorZeroIsADevice)
{
    auto touch = FakeEvdev::touchScreen();
    auto keyboard = FakeEvdev::keyboard();
    nodes.plug("event1", touch);
    // Keeps the real standard input so it can be put back. This check may end the test because
    // nothing has been closed yet; the later ones are EXPECTs, so a failure among them still
    // reaches the lines that restore it.
    const int savedInput = dup(STDIN_FILENO);
    ASSERT_GE(savedInput, 0);
    // POSIX hands out the lowest free descriptor, so the next open gets 0. Code that takes 0 for
    // "not open" would then ignore the device or never close it.
    close(STDIN_FILENO);  // the next descriptor is 0

    // Straight to the node: listing the directory would take descriptor 0 itself.
    EXPECT_EQ(open_device(nodes.path("event1").c_str()), 0);
    EXPECT_EQ(touchScreenFd(), 0);
    touch->touch(5, 6);
    touch->lift();
    gui.settle();
    // Closing frees descriptor 0 again, so the keyboard can get it for the second half of the
    // test.
    closeEventTouchScreen();
    EXPECT_EQ(touch->openCount(), 0);

    nodes.plug("event0", keyboard);
    EXPECT_EQ(eventInit(), 0);
    EXPECT_EQ(eventSlotFd(0), 0);
    // The LED writes must also work on descriptor 0, not only the reading.
    EXPECT_EQ(ledWrites(*keyboard), (Strings{"0:1", "1:0", "2:0"}));
    keyboard->key(KEY_ENTER, 1);
    gui.settle();
    // Has to come before standard input is restored: dup2 would otherwise close the device's
    // descriptor silently and put another file in its place.
    eventTerm();
    EXPECT_EQ(keyboard->openCount(), 0);

    dup2(savedInput, STDIN_FILENO);
    close(savedInput);
    EXPECT_EQ(window->take(), (Strings{"press 5,6", "release 5,6", down(VK_Select)}));
}

TEST_F(DeviceTest, ALongDeviceRootNeverOpensAnotherNode)
{
    // Cut to 4095 bytes, ".../event12" would be ".../event1".
    const std::string tail = "/dev/input/event1";
    // The tail has 17 characters, so the root gets 4078: the slash and 4077 letters. The path of
    // event1 is then exactly 4095 long and that of event12 one more, so a cut at 4095 turns the
    // second into the first.
    const std::string longRoot = "/" + std::string(4095 - tail.size() - 1, 'r');
    ScopedEnv rootEnv("KIOSKER_ROOT", longRoot);
    auto one = FakeEvdev::keyboard("one");
    // Both nodes are added to the fake kernel by path, without a directory on disk: a single name
    // of that length could not be created there.
    auto twelve = FakeEvdev::keyboard("twelve");
    kernel.add(longRoot + tail, one);
    kernel.add(longRoot + tail + "2", twelve);
    StdoutCapture out;
    EXPECT_EQ(eventOpen(12), 0);
    // Both counts matter: the right node was opened, and its neighbour was not opened even for a
    // moment.
    EXPECT_EQ(twelve->openCount(), 1);
    EXPECT_EQ(one->openCount(), 0);
    eventTerm();
}

// Each kind of touch screen is found at the start and gives the same pointer events; after its
// buffer overflowed in the middle of a drag, the state read back moves the pointer on, and one
// that overflowed while the finger lifted releases it.
TEST_F(DeviceTest, EveryKindOfTouchScreenIsFoundAndLosesNoReleaseToAnOverflow)
{
    for (TouchReports reports : {TouchReports::TypeA, TouchReports::TypeB, TouchReports::SingleTouch}) {
        // The three kinds share the same checks, so a failure needs the number of the kind beside
        // it.
        SCOPED_TRACE(static_cast<int>(reports));
        auto touch = FakeEvdev::touchScreen(reports);
        nodes.plug("event0", touch);
        {
            // The capture has a block of its own so that it ends right after the scan and does not
            // swallow what is printed later.
            StdoutCapture quiet;
            initEventTouchScreen();
        }
        ASSERT_GE(touchScreenFd(), 0);
        touch->touch(120, 80);
        touch->touch(130, 90);
        touch->lift();
        gui.settle();
        EXPECT_EQ(window->take(), (Strings{"press 120,80", "move 130,90", "release 130,90"}));

        // The press is delivered before anything overflows; otherwise it would be lost with the
        // buffer and there would be no drag to interrupt.
        touch->touch(200, 100);
        gui.settle();
        touch->touch(210, 100);
        touch->overflow();  // the kernel dropped the move; the report up to the next SYN_REPORT
        touch->touch(220, 110);  // goes too, and the state read back takes its place
        gui.settle();
        // This move is dropped together with the lift, so 230,110 must never reach the window; the
        // release is expected at 220,110, the last position that did.
        touch->touch(230, 110);
        touch->lift();
        touch->overflow();  // the lift is gone with the buffer
        // A dropped stretch lasts until the next SYN_REPORT. Without this record the state would
        // not be read back and the finger would stay down.
        touch->send({{EV_SYN, SYN_REPORT, 0}});
        gui.settle();
        const Strings expected = reports == TouchReports::TypeA
                                     // a type-A screen keeps no state: the overflow ends its touch
                                     ? Strings{"press 200,100", "release 200,100"}
                                     : Strings{"press 200,100", "move 220,110", "release 220,110"};
        // For type A the first overflow already releases at 200,100. The second finds no touch in
        // progress, so no further release may follow.
        EXPECT_EQ(window->take(), expected);
        // Closed before the node is unplugged, so the next kind starts with no touch screen open
        // and can use event0 again.
        closeEventTouchScreen();
        nodes.unplug("event0");
    }
}

TEST_F(DeviceTest, TheTouchScreenOpensOnceTakesRawPointsAndIsLetGoWhenClosed)
{
    auto touch = FakeEvdev::touchScreen();
    nodes.plug("event0", touch);
    initEventTouchScreen();
    // The second call finds the screen open and leaves it: one descriptor, not two, and no touch
    // reported twice.
    initEventTouchScreen();
    EXPECT_EQ(touch->openCount(), 1);

    // The calibration runs the driver in raw mode: its coordinates lie beyond the screen.
    touch->touch(3000, 2000);
    touch->touch(3010, 2000);
    touch->lift();
    gui.settle();
    // Unlike the mouse, whose position is held to the screen, touch points pass through unchanged:
    // 3000,2000 arrives as it was sent on an 800 x 480 screen.
    EXPECT_EQ(window->take(), (Strings{"press 3000,2000", "move 3010,2000", "release 3010,2000"}));

    // Closed while the loop runs: the loop lets go of it too.
    const int fd = touchScreenFd();
    // The descriptor is read before this call, because afterwards touchScreenFd no longer gives it
    // and the check on the loop needs the number.
    closeEventTouchScreen();
    EXPECT_EQ(touch->openCount(), 0);
    EXPECT_EQ(gui.rt().msgLoop().unregisterHandler(fd), -1);
}
