// Reading records from a descriptor: whole records, 64 a read, and what the kernel says besides.
#include "fake_kernel.h"
#include "input_records.h"
#include "temp_dir.h"

#include "input/reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace inputtest;
using fake::FakeKernel;

namespace {

class ReaderTest : public ::testing::Test {
protected:
    // Non-blocking, so that reading an empty pipe returns at once instead of hanging the test.
    void SetUp() override { ASSERT_EQ(pipe2(m_pipe, O_NONBLOCK | O_CLOEXEC), 0); }
    void TearDown() override
    {
        close(m_pipe[0]);
        if (m_pipe[1] >= 0) close(m_pipe[1]);
    }
    void feed(const std::string& bytes) { ASSERT_EQ(write(m_pipe[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    int source() const { return m_pipe[0]; }
    void hangUp()
    {
        close(m_pipe[1]);
        // Marks the end as closed, so that TearDown does not close the same number twice.
        m_pipe[1] = -1;
    }

    int m_pipe[2] = {-1, -1};
    std::vector<InputRecord> records;
};

}  // namespace

TEST_F(ReaderTest, ReadsWholeRecordsUpToSixtyFourAtATime)
{
    std::string burst;
    // The value numbers each record, so the checks below can tell which ones a read returned.
    for (int i = 0; i < 70; ++i) burst += bytesOf({key(KEY_A, i)});
    feed(burst + bytesOf({key(KEY_B, 1)}).substr(0, 5));  // and the start of one more
    // The first read stops at 64 records, values 0 to 63; the second gets the remaining 6, up to
    // 69, and the 5-byte tail.
    ASSERT_EQ(readRecords(source(), records), ReadStatus::RECORDS);
    ASSERT_EQ(records.size(), 64u);
    EXPECT_EQ(records[63].value, 63);
    ASSERT_EQ(readRecords(source(), records), ReadStatus::RECORDS);
    ASSERT_EQ(records.size(), 6u);  // the part of a record is dropped
    EXPECT_EQ(records[5].value, 69);

    // An empty pipe with its writer still open is NOTHING, and the old records are cleared; once
    // the writer is closed the same read says GONE.
    EXPECT_EQ(readRecords(source(), records), ReadStatus::NOTHING);
    EXPECT_TRUE(records.empty());
    hangUp();
    EXPECT_EQ(readRecords(source(), records), ReadStatus::GONE);
}

TEST_F(ReaderTest, SignalsAreRetriedAndOtherErrorsReported)
{
    FakeKernel kernel;
    feed(bytesOf({key(KEY_ENTER, 1)}));
    // One call to readRecords() uses up all three errors: it retries after both EINTRs and stops
    // at EIO. The next call reaches the real pipe.
    kernel.failNext(FakeKernel::Call::read, source(), {EINTR, EINTR, EIO});
    EXPECT_EQ(readRecords(source(), records), ReadStatus::FAILED);
    EXPECT_EQ(errno, EIO);
    ASSERT_EQ(readRecords(source(), records), ReadStatus::RECORDS);  // the record is still there
    EXPECT_EQ(records.size(), 1u);
}

TEST(InputReader, AnUnpluggedDeviceIsGone)
{
    testsupport::DeviceRoot root;
    FakeKernel kernel;
    const std::string node = root.file("dev/input/event0");
    kernel.add(node, std::make_shared<fake::FakeDevice>());
    int fd = sysio::open(node.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    // The descriptor stays open across the unplug; readRecords() only reports the loss, and
    // closing is left to the caller.
    kernel.unplug(node);
    std::vector<InputRecord> records;
    EXPECT_EQ(readRecords(fd, records), ReadStatus::GONE);
    sysio::close(fd);
}
