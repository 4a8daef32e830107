// The touch driver's requests: what each sends and prints, the one kept descriptor, refusals, and a
// driver that goes away.
#include "stdout_capture.h"
#include "touch_driver_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>

using Record = fake::FakeTouchDriver::Record;

namespace {

struct Call {
    int result;
    std::string printed;
};

// The record is taken by reference, so an answer the driver writes into it reaches the test. The
// capture spans just this call, which makes the printed text the exact output of one command.
Call request(int command, Record& record)
{
    testsupport::StdoutCapture out;
    int result = pointerCalibrationSet(command, record.data());
    return {result, out.finish()};
}

class TouchDriverRequests : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so the driver's request list, open flags and
    // refusals do not carry over.
    TouchDriverNode node;
};

}  // namespace

TEST(TouchDriverRequestNumbers, AreTheDriversOwn)
{
    // Compared with literals so that a change to the macros shows up here. In the generic Linux
    // ioctl layout the size field of the last two says 4 bytes, yet the whole seven-int record
    // travels, as the next test checks.
    EXPECT_EQ(CAL_START, 0x7401u);
    EXPECT_EQ(CAL_DONE, 0x40047402u);
    EXPECT_EQ(RAWDATA, 0x80047403u);
}

TEST_F(TouchDriverRequests, EachCommandSendsTheWholeRecordAndPrintsItsLine)
{
    struct Case {
        int command;
        unsigned long request;
        const char* line;
    } cases[] = {
        {CAL_CMD_START, CAL_START, " [--I] CAL_START......\n"},
        {CAL_CMD_DONE, CAL_DONE, "[--I] CAL_DONE......\n"},
        {CAL_CMD_RAWDATA, RAWDATA, "[--I] RAWDATA......\n"},
    };
    // Set before the loop because the RAWDATA case answers with these coordinates.
    node.driver->setRawTouch(3012, 876);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Record record = {11, 12, 13, 14, 15, 16, 17};
        Call call = request(c.command, record);
        EXPECT_EQ(call.result, 0);
        EXPECT_EQ(call.printed, c.line);
        ASSERT_FALSE(node.driver->requests().empty());
        EXPECT_EQ(node.driver->requests().back().request, c.request);
        // Seven different values show that every int arrives and in order. This is the record as
        // sent, so it still holds 11 to 17 for RAWDATA, whose answer replaces the caller's copy.
        EXPECT_EQ(node.driver->requests().back().record, (Record{11, 12, 13, 14, 15, 16, 17}));
        if (c.request == RAWDATA) {
            EXPECT_EQ(record, (Record{3012, 876, 0, 0, 0, 0, 0}));
        }
    }
    // The order of the cases matters here: START turns raw mode on, DONE stores the record and
    // ends raw mode, and the RAWDATA after it changes neither.
    EXPECT_EQ(node.driver->record(), (Record{11, 12, 13, 14, 15, 16, 17}));
    EXPECT_FALSE(node.driver->rawMode());

    // Other commands do nothing.
    for (int command : {-1, 3, 7}) {
        Record record = {};
        Call call = request(command, record);
        EXPECT_EQ(call.result, 0);
        EXPECT_EQ(call.printed, "");
    }
    // Still the three requests of the loop above, so the unknown commands never reached the
    // driver.
    EXPECT_EQ(node.driver->requests().size(), 3u);
}

TEST_F(TouchDriverRequests, OneDescriptorOpenedOnFirstUseAndClosedOnExec)
{
    EXPECT_EQ(node.kernel.openCount(), 0);
    Record record = {1, 0, 0, 0, 1, 0, 1};
    // Commands 0, 1 and 2 in turn, ten times each, all over the same descriptor.
    for (int i = 0; i < 30; ++i) ASSERT_EQ(request(i % 3, record).result, 0);
    EXPECT_EQ(node.kernel.openCount(), 1);
    // One entry is added per open, so this also rules out a close and reopen between requests,
    // which the count of open descriptors would not show.
    ASSERT_EQ(node.driver->openFlags().size(), 1u);
    EXPECT_EQ(node.driver->openFlags()[0] & O_ACCMODE, O_RDWR);
    EXPECT_NE(node.driver->openFlags()[0] & O_CLOEXEC, 0);
    pointerCalibrationClose();
    EXPECT_EQ(node.kernel.openCount(), 0);
}

TEST_F(TouchDriverRequests, ARefusedOpenFailsUntilTheDeviceOpens)
{
    node.driver->refuseOpen(ENOENT);
    Record record = {1, 0, 0, 0, 1, 0, 1};
    Call refused = request(CAL_CMD_START, record);
    EXPECT_EQ(refused.result, -1);
    // The open comes before the command's own line, so that line is missing here.
    EXPECT_EQ(refused.printed, "open device error......\n");
    EXPECT_TRUE(node.driver->requests().empty());
    EXPECT_EQ(node.kernel.openCount(), 0);

    node.driver->refuseOpen(0);
    // The failed open is not remembered: the next request tries again without any reset.
    EXPECT_EQ(request(CAL_CMD_START, record).result, 0);
    EXPECT_EQ(node.driver->requests().size(), 1u);
}

TEST_F(TouchDriverRequests, ARefusedRequestPrintsItsFailureAndKeepsTheDescriptor)
{
    struct Case {
        int command;
        unsigned long request;
        const char* printed;
    } cases[] = {
        {CAL_CMD_START, CAL_START, " [--I] CAL_START......\nCAL_START......ioctl failed!\n"},
        {CAL_CMD_DONE, CAL_DONE, "[--I] CAL_DONE......\nCAL_DONE......ioctl failed!\n"},
        {CAL_CMD_RAWDATA, RAWDATA, "[--I] RAWDATA......\nRAWDATA......ioctl failed!\n"},
    };
    for (const Case& c : cases) {
        // EIO is an error from a living driver, so the descriptor is kept, unlike one whose driver
        // has been unloaded.
        node.driver->refuse(c.request, EIO);
        Record record = {1, 0, 0, 0, 1, 0, 1};
        Call call = request(c.command, record);
        EXPECT_EQ(call.result, -1);
        EXPECT_EQ(call.printed, c.printed);
        // A refused RAWDATA leaves the record as it was.
        EXPECT_EQ(record, (Record{1, 0, 0, 0, 1, 0, 1}));
    }
    EXPECT_EQ(node.driver->openFlags().size(), 1u);
    // The refused DONE did not replace the record the driver began with.
    EXPECT_EQ(node.driver->record(), fake::FakeTouchDriver::kIdentity);
}

TEST_F(TouchDriverRequests, ADriverThatWentAwayIsOpenedOnceMore)
{
    Record record = {1, 0, 0, 0, 1, 0, 1};
    ASSERT_EQ(request(CAL_CMD_START, record).result, 0);

    // Loaded again: the dead descriptor is replaced and the request goes to the new driver.
    node.unplug();
    // The node now points to a new driver object with empty lists, so the counts below cover only
    // what happens after the reload.
    node.replug();
    Call call = request(CAL_CMD_START, record);
    EXPECT_EQ(call.result, 0);
    // The line is printed once although the request had to be sent again on the new descriptor.
    EXPECT_EQ(call.printed, " [--I] CAL_START......\n");
    EXPECT_EQ(node.driver->requests().size(), 1u);
    EXPECT_EQ(node.kernel.openCount(), 1);

    // Gone for good: one try to open it, then the request fails; it is tried again next time.
    node.unplug();
    Call gone = request(CAL_CMD_DONE, record);
    EXPECT_EQ(gone.result, -1);
    // A descriptor was still held, so the command's line comes first and the open error follows
    // from the retry.
    EXPECT_EQ(gone.printed, "[--I] CAL_DONE......\nopen device error......\n");
    // The dead descriptor is closed even though no new one could replace it.
    EXPECT_EQ(node.kernel.openCount(), 0);
    node.replug();
    EXPECT_EQ(request(CAL_CMD_DONE, record).result, 0);
    EXPECT_EQ(node.driver->records(CAL_DONE).size(), 1u);
}
