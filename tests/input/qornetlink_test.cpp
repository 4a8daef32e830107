// The hot-plug monitor on a fake uevent socket: which events count, the debounced rescan and its
// tries, lost events, and the mouse test following the devices.
#include "device_fixture.h"
#include "fake_uevent.h"
#include "recording_log.h"
#include "stdout_capture.h"
#include "text_count.h"

#include "input/inputitems.h"
#include "input/qornetlink.h"
#include "lumo/guirt.h"
#include "lumo/screen.h"

#include <gtest/gtest.h>

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

using fake::FakeEvdev;
using fake::FakeUeventSource;
using fake::ueventDatagram;
using testsupport::countOf;
using testsupport::StdoutCapture;

namespace {

// Has the parts the relevance cases below ask for, an input directory and a mouse node, so whether
// an event counts depends only on the action put before it.
const std::string kMousePath = "/devices/platform/usb/1-1/1-1:1.0/input/input3/mouse1";

class NetlinkTest : public inputtest::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // Registered before the test body runs, because QorNetlink::init() opens its socket there.
        kernel.addSocket(AF_NETLINK, NETLINK_KOBJECT_UEVENT, source);
    }
    // Delivers one datagram and lets the loop handle it without moving the clock, so the delays
    // that the tests count start at the injection.
    void inject(const std::string& datagram)
    {
        source->inject(datagram);
        gui.settle();
    }

    // Shared with the fake kernel, so a test can inject events and inspect sockets that QorNetlink
    // opened itself.
    std::shared_ptr<FakeUeventSource> source = std::make_shared<FakeUeventSource>();
};

}  // namespace

TEST(UeventRelevance, OnlyAMouseOfTheInputDevicesThatComesOrGoes)
{
    // The false rows each break a different condition: the node, the action, the input directory,
    // the device path, and last an empty header.
    struct Case {
        const char* header;
        bool relevant;
    } cases[] = {
        {"add@/devices/platform/usb/1-1/1-1:1.0/input/input3/mouse1", true},
        {"remove@/devices/platform/usb/1-1/1-1:1.0/input/input3/mouse1", true},
        {"add@/devices/platform/usb/1-1/1-1:1.0/input/input4/event2", false},  // a keyboard alone
        {"change@/devices/platform/usb/1-1/1-1:1.0/input/input3/mouse1", false},
        {"add@/devices/platform/usb/1-1/mouse1", false},  // no "input"
        {"add@/module/input/mouse", false},               // not a device
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isMouseUevent(c.header), c.relevant) << c.header;
}

TEST_F(NetlinkTest, TheSocketListensToTheUeventGroupAndASecondStartReplacesIt)
{
    ASSERT_EQ(QorNetlink::init(), 0);
    ASSERT_EQ(QorNetlink::init(), 0);
    // Two bindings but one open socket: the second start closed the first one. On Linux a netlink
    // port id still held by another socket makes bind fail with EADDRINUSE, and both starts bind
    // with the process id.
    EXPECT_EQ(source->openCount(), 1);
    ASSERT_EQ(source->bindings().size(), 2u);
    const FakeUeventSource::Binding& bound = source->bindings().back();
    EXPECT_EQ(bound.family, AF_NETLINK);
    EXPECT_EQ(bound.pid, static_cast<uint32_t>(getpid()));
    // A bit mask, not a group number: bit 0 selects multicast group 1, where the kernel sends its
    // uevents.
    EXPECT_EQ(bound.groups, 1u);
    EXPECT_EQ(source->receiveBuffers(), (std::vector<int>{4096, 4096}));
    for (int type : source->socketTypes()) EXPECT_EQ(type, SOCK_DGRAM | SOCK_CLOEXEC);
}

TEST_F(NetlinkTest, NoSocketOrNoBindIsReportedAndLeavesNothingOpen)
{
    source->refuseBind(EADDRINUSE);
    StdoutCapture out;
    EXPECT_EQ(QorNetlink::init(), -1);
    EXPECT_EQ(out.text(), "bind failed: Address already in use\n");
    // The socket already existed when bind failed, so the failure path has to close it.
    EXPECT_EQ(source->openCount(), 0);
    source->refuseSockets(EACCES);
    EXPECT_EQ(QorNetlink::init(), -1);
    // text() leaves the capture running, so finish() returns the first message again ahead of the
    // second.
    EXPECT_EQ(out.finish(), "bind failed: Address already in use\nerror getting socket: Permission denied\n");
}

TEST_F(NetlinkTest, ABurstOfEventsGivesOneRescanASecondAfterTheLast)
{
    // Gives the rescan a device to open; with none it would be tried again and the counts below
    // would grow.
    nodes.plug("event0", FakeEvdev::keyboard());
    ASSERT_EQ(QorNetlink::init(), 0);
    StdoutCapture out;
    inject(ueventDatagram("add", kMousePath, {"ACTION=add", "SUBSYSTEM=input"}));
    gui.advance(300);
    inject(ueventDatagram("remove", kMousePath));
    // The second event at 300 ms restarts the delay, moving the rescan from 1000 to 1300 ms. This
    // step ends at 1299, the next at 1300.
    gui.advance(999);
    EXPECT_EQ(countOf(out.text(), "In inputCheckProc"), 0u);
    gui.advance(1);
    gui.advance(5000);
    std::string text = out.finish();
    // The line ends right after the path, so the ACTION and SUBSYSTEM fields of the datagram are
    // not printed.
    EXPECT_EQ(countOf(text, "***Zororiv::onRead(): add@" + kMousePath + "\n"), 1u) << text;
    EXPECT_EQ(countOf(text, "input changed.\n"), 2u) << text;
    EXPECT_EQ(countOf(text, "In inputCheckProc (0)\n"), 1u) << text;
    EXPECT_EQ(countOf(text, "In inputCheckProc"), 1u) << text;
    EXPECT_EQ(countOf(text, "eventInit Success\n"), 1u) << text;
    EXPECT_EQ(gui.rt().msgLoop().msUntilNextTimer(), -1);
}

TEST_F(NetlinkTest, OtherEventsChangeNothing)
{
    ASSERT_EQ(QorNetlink::init(), 0);
    StdoutCapture out;
    inject(ueventDatagram("add", "/devices/platform/usb/1-2/1-2:1.0/input/input4/event2"));
    inject(ueventDatagram("change", kMousePath));
    // No pending timer means no rescan was scheduled, so the clock need not be advanced.
    EXPECT_EQ(gui.rt().msgLoop().msUntilNextTimer(), -1);
    EXPECT_EQ(countOf(out.finish(), "input changed."), 0u);
}

TEST_F(NetlinkTest, LostEventsCountAsAChange)
{
    nodes.plug("event0", FakeEvdev::keyboard());
    ASSERT_EQ(QorNetlink::init(), 0);
    StdoutCapture out;
    StdoutCapture errors(STDERR_FILENO);
    // Netlink reports dropped messages as ENOBUFS. What was lost is unknown and may have been a
    // mouse event, hence the rescan.
    source->overrun();
    gui.settle();
    EXPECT_EQ(errors.finish(), "***ERR:Zororiv::onRead(): No buffer space available\n");
    gui.advance(1000);
    std::string text = out.finish();
    // rfind with position 0 tests for a prefix: nothing may be printed before these two lines.
    EXPECT_EQ(text.rfind("input changed.\nIn inputCheckProc (0)\n", 0), 0u) << text;
    EXPECT_EQ(countOf(text, "eventInit Success\n"), 1u) << text;
}

TEST_F(NetlinkTest, ARescanThatOpensNothingIsTriedElevenTimes)
{
    ASSERT_EQ(QorNetlink::init(), 0);
    StdoutCapture out;
    inject(ueventDatagram("add", kMousePath));
    gui.advance(20000);
    std::string text = out.finish();
    // The closing bracket keeps try 1 from also matching try 10. Numbers run from 0 to 10, hence
    // eleven tries, and the total below rules out a twelfth.
    for (int n = 0; n <= 10; ++n) EXPECT_EQ(countOf(text, "In inputCheckProc (" + std::to_string(n) + ")\n"), 1u) << n;
    EXPECT_EQ(countOf(text, "In inputCheckProc"), 11u);
    EXPECT_EQ(countOf(text, "eventInit Success"), 0u);
    EXPECT_EQ(gui.rt().msgLoop().msUntilNextTimer(), -1);
}

TEST_F(NetlinkTest, TheMouseTestFollowsTheRescans)
{
    inputtest::StartedCursor cursor;
    // Stays plugged throughout, so the rescan after the mouse has gone still finds a device to
    // open.
    nodes.plug("event0", FakeEvdev::keyboard());
    ASSERT_EQ(QorNetlink::init(), 0);
    MouseItem item("mouse");
    RecordingLog log;
    ASSERT_EQ(item.execute(&log), TEST_STARTED);
    EXPECT_EQ(item.getResult(), RESULT_UNTESTED);

    nodes.plug("event3", FakeEvdev::mouse());
    inject(ueventDatagram("add", kMousePath));
    gui.advance(1000);
    // execute() is not called again: the rescan itself updates the running mouse test.
    EXPECT_EQ(item.getResult(), RESULT_PASS);
    EXPECT_TRUE(gui.rt().screen().cursorVisible());

    // The node goes before the event is sent, because the rescan judges by the nodes present when
    // it runs.
    nodes.unplug("event3");
    inject(ueventDatagram("remove", kMousePath));
    gui.advance(1000);
    // Losing the mouse takes the pass back to untested; it does not count as a failure.
    EXPECT_EQ(item.getResult(), RESULT_UNTESTED);
    EXPECT_FALSE(gui.rt().screen().cursorVisible());
}
