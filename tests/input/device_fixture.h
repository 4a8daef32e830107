// A board for the device tests: a device root whose dev/input the fake evdev drivers fill, the GUI
// runtime with a stand-in clock, and a full-screen window 101 that records the keys and pointer
// events it receives. Everything the device layer opened is closed again after each test.
#pragma once

#include "fake_evdev.h"
#include "fake_kernel.h"
#include "gui_harness.h"
#include "recording_window.h"
#include "temp_dir.h"

#include "input/evdev.h"
#include "input/keys.h"
#include "input/qornetlink.h"
#include "shell/qorcursor.h"
#include "stdout_capture.h"

#include <gtest/gtest.h>

#include <vector>

namespace inputtest {

// The screen's cursor as kiosker starts it, following the rescans, for as long as the object lives.
class StartedCursor {
public:
    StartedCursor()
    {
        testsupport::StdoutCapture quiet;  // no pictures in the test's directory: said and shown as none
        QorCursor::init();
    }
    ~StartedCursor() { QorCursor::term(); }
    StartedCursor(const StartedCursor&) = delete;
    StartedCursor& operator=(const StartedCursor&) = delete;
};

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window->create(Rect(0, 0, 800, 480), WS_VISIBLE | WS_KEYBOARD, 101);
        gui.settle();
    }
    void TearDown() override
    {
        QorNetlink::term();
        eventTerm();
        closeEventTouchScreen();
        // The maps as the program builds them, whatever a test's "keypad" made of them.
        setDefaultMap();
        setShiftMap();
    }
    // Records that a device reports, run through the loop.
    void send(fake::FakeEvdev& device, const std::vector<fake::EvdevRecord>& records)
    {
        device.send(records);
        gui.settle();
    }

    testsupport::DeviceRoot root;
    fake::FakeKernel kernel;
    fake::EvdevNodes nodes{kernel, root.path()};
    testsupport::GuiHarness<> gui;
    testsupport::RecordingWindow* window = new testsupport::RecordingWindow;  // the layer's from create() on
};

}  // namespace inputtest
