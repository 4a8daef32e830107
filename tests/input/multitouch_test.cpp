// The touch reader of its own 8-byte format: records, the pressure threshold, the filter, and a
// device that goes, never runs dry, or outlives the runtime.
#include "device_fixture.h"
#include "stdout_capture.h"

#include "input/multitouch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <memory>

using fake::FakeEvdev;
using testsupport::StdoutCapture;

namespace {

using inputtest::DeviceTest;
using Strings = std::vector<std::string>;

// Builds one record of four 16-bit words: pressure, x, y and a fixed 0xffff. tsRecord(300, 120,
// 80) gives the bytes 2c 01 78 00 50 00 ff ff.
std::string tsRecord(uint16_t pressure, uint16_t x, uint16_t y)
{
    const uint16_t words[4] = {pressure, x, y, 0xffff};
    std::string bytes;
    for (uint16_t word : words) {
        // The low byte goes first, written by shifts so that the result does not depend on the
        // host's byte order.
        bytes += static_cast<char>(word & 0xff);
        bytes += static_cast<char>(word >> 8);
    }
    return bytes;
}

// Returning true drops the point before it reaches a window.
bool rejectAll(MousePoint&) { return true; }

// A device that always has more to read.
class EndlessDevice : public fake::FakeDevice {
public:
    int onOpen(int fd, int) override
    {
        // Readiness is set at the open and not cleared by read(), so the loop finds input at every
        // turn.
        setReadable(fd, true);
        return 0;
    }
    ssize_t read(int, void* buf, size_t len) override
    {
        ++reads;
        std::string record = tsRecord(0, 1, 1);
        // Copies no more than the caller's buffer holds; one call yields one record at most.
        std::memcpy(buf, record.data(), std::min(len, record.size()));
        return static_cast<ssize_t>(std::min(len, record.size()));
    }
    int reads = 0;
};

}  // namespace

TEST(TsRecords, WholeRecordsBecomePoints)
{
    // Two whole records and 5 bytes of a third: the 21 bytes must give two points, the tail none.
    std::string bytes = tsRecord(300, 120, 80) + tsRecord(0, 65535, 7) + tsRecord(9, 9, 9).substr(0, 5);
    std::vector<MousePoint> points;
    decodeTsRecords(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), points);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].pressure, 300);
    EXPECT_EQ(points[0].x, 120);
    EXPECT_EQ(points[0].y, 80);
    EXPECT_EQ(points[1].pressure, 0);
    EXPECT_EQ(points[1].x, -1);  // cut to the pointer's 16 bits
    EXPECT_EQ(points[1].y, 7);
}

TEST_F(DeviceTest, APressureAboveTheThresholdPresses)
{
    auto device = FakeEvdev::touchScreen();
    kernel.add(root.file("dev/ts"), device);
    MultiTouchScreen ts;
    ASSERT_EQ(ts.open("/dev/ts"), 0);
    EXPECT_EQ(ts.open("/dev/ts"), 0);  // a second open closes the first
    EXPECT_EQ(device->openCount(), 1);
    for (int flags : device->openFlags()) EXPECT_EQ(flags, O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    // The threshold is 200 and must be exceeded: 201 presses, 250 moves, and 200 itself already
    // releases.
    device->sendBytes(tsRecord(201, 10, 20) + tsRecord(250, 15, 20) + tsRecord(200, 15, 20));
    gui.settle();
    EXPECT_EQ(window->take(), (Strings{"press 10,20", "move 15,20", "release 15,20"}));

    StdoutCapture out;
    // filter() returns the filter it replaces: none here, and rejectAll when it is removed below.
    EXPECT_EQ(ts.filter(rejectAll), nullptr);
    device->sendBytes(tsRecord(300, 1, 1) + tsRecord(0, 1, 1));
    gui.settle();
    EXPECT_TRUE(window->take().empty());
    EXPECT_EQ(ts.filter(nullptr), rejectAll);
    ts.close();
    // One line for each of the two records, so the filter sees the release as well as the press.
    EXPECT_EQ(out.finish(), "[MultiTouchScreen] m_filterFunc !=NULL \n[MultiTouchScreen] m_filterFunc !=NULL \n"
                            "[MultiTouchScreen] ----close()-------------------\n");
    EXPECT_EQ(device->openCount(), 0);
}

TEST_F(DeviceTest, ATouchNodeThatFailsOrGoesIsClosed)
{
    MultiTouchScreen ts;
    StdoutCapture out;
    EXPECT_EQ(ts.open("/dev/ts"), -1);
    EXPECT_EQ(out.finish(), "Cannot open " + root.file("dev/ts") + ", error = " + std::strerror(ENOENT) + ".\n");

    kernel.add(root.file("dev/ts"), FakeEvdev::touchScreen());
    ASSERT_EQ(ts.open("/dev/ts"), 0);
    // The descriptor is still open when the node goes, so the reader itself has to notice and
    // close it.
    kernel.unplug(root.file("dev/ts"));
    gui.settle();  // fails if the loop keeps serving it
    EXPECT_EQ(ts.fd(), -1);
    EXPECT_EQ(kernel.openCount(), 0);
}

TEST_F(DeviceTest, ATouchNodeThatNeverRunsDryLetsTheLoopGoOn)
{
    auto endless = std::make_shared<EndlessDevice>();
    kernel.add(root.file("dev/ts"), endless);
    MultiTouchScreen ts;
    ASSERT_EQ(ts.open("/dev/ts"), 0);
    // A single step, because settle() fails on a device that keeps the loop busy.
    gui.app().step(false);
    EXPECT_GT(endless->reads, 0);
    // One turn may make at most 512 reads before it hands control back to the loop.
    EXPECT_LE(endless->reads, 64 * 8);
}

TEST(MultiTouchScreenLife, ItsEndAfterTheRuntimesLeavesNoLoopToReach)
{
    testsupport::DeviceRoot root;
    fake::FakeKernel kernel;
    auto device = FakeEvdev::touchScreen();
    kernel.add(root.file("dev/ts"), device);
    // Both objects are held by pointer so that the test can end the runtime first and the touch
    // reader after it.
    auto gui = std::make_unique<testsupport::GuiHarness<>>();
    auto ts = std::make_unique<MultiTouchScreen>();
    ASSERT_EQ(ts->open("/dev/ts"), 0);
    gui.reset();
    StdoutCapture out;
    // The destructor must still close the device, though the loop it was registered with no longer
    // exists.
    ts.reset();
    EXPECT_EQ(device->openCount(), 0);
    EXPECT_EQ(MultiTouchScreen::getTs(), MultiTouchScreen::getTs());
}
