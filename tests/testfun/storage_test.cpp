#include "device_root.h"

#include "testfun/storage.h"

#include <fcntl.h>
#include <functional>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

TEST(FlashPartitionLines, KeepsTheFlashLinesAsALineReaderSeesThem)
{
    // A piece holds 127 characters, so this name fills the first and "mtdblock9" starts the
    // second. With four fewer, 123 remain: the first piece ends in "mtdb", the second starts with
    // "lock9", and neither matches.
    const std::string longName(127, 'x');
    struct Case {
        std::string partitions;
        Lines expected;
    } cases[] = {
        {"major minor  #blocks  name\n\n   8        0    7813120 sda\n   8        1    7812096 sda1\n", {}},
        {"major minor  #blocks  name\n\n  31        0       1024 mtdblock0\n   8        0        512 sda\n"
         "  31        1         64 mtdblock1\n  31        2       4096 mtdblock2",
         {"  31        0       1024 mtdblock0\n", "  31        1         64 mtdblock1\n", "  31        2       4096 mtdblock2"}},
        // A line longer than the buffer comes in pieces: a name in the second piece still counts,
        // one cut in two does not.
        {longName + "mtdblock9\n", {"mtdblock9\n"}},
        {longName.substr(4) + "mtdblock9\n", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(flashPartitionLines(c.partitions), c.expected) << c.partitions;
}

using StorageTest = DeviceRoot;

TEST_F(StorageTest, NandLogsEveryFlashPartitionAndPasses)
{
    auto partitions = driver("/proc/partitions",
                             "major minor  #blocks  name\n\n  31        0       1024 mtdblock0\n"
                             "  31        1         64 mtdblock1\n  31        2       4096 mtdblock2\n");
    TestNandFlash nand("nand");
    EXPECT_EQ(nand.execute(&log), TEST_PASSED);
    EXPECT_EQ(nand.getResult(), RESULT_PASS);
    EXPECT_EQ(log.lines, (Lines{"  31        0       1024 mtdblock0\n", "  31        1         64 mtdblock1\n",
                                "  31        2       4096 mtdblock2\n"}));
    // Must stop here on a mismatch, as the next line reads element 0.
    ASSERT_EQ(partitions->opens().size(), 1u);
    EXPECT_EQ(partitions->opens()[0].flags & O_ACCMODE, O_RDONLY);
    EXPECT_EQ(kernel.openCount(), 0);
}

TEST_F(StorageTest, NandFailsSilentlyWithoutFlashPartitions)
{
    const std::string path = devroot::path("/proc/partitions");
    // The steps run inside the loop, in this order, on the same path. The unreadable file does
    // hold a flash line, so that failure comes from the read and not from the content.
    struct Case {
        const char* name;
        std::function<void()> prepare;
    } cases[] = {
        {"no flash lines", [&] { driver("/proc/partitions", "major minor  #blocks  name\n\n   8 0 9 sda\n"); }},
        {"no file", [&] { kernel.unplug(path); }},
        {"unreadable", [&] { driver("/proc/partitions", "  31 0 1024 mtdblock0\n")->failReads(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log outlives each case; lines left by one would fail the next.
        log.lines.clear();
        c.prepare();
        TestNandFlash nand("nand");
        EXPECT_EQ(nand.execute(&log), TEST_FAILED);
        EXPECT_EQ(nand.getResult(), RESULT_FAIL);
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ(kernel.openCount(), 0);
    }
}

// The order matters: the absent case has to run before anything creates the node, since nothing
// removes it again.
TEST_F(StorageTest, UsbDiskPassesWhenItsNodeOpens)
{
    TestUdisk absent("udisk");
    EXPECT_EQ(absent.execute(&log), TEST_FAILED);
    EXPECT_EQ(absent.getResult(), RESULT_FAIL);

    // An empty medium that still opens: a plain empty file in the device root.
    root.write("dev/sda", "");
    TestUdisk empty("udisk");
    EXPECT_EQ(empty.execute(&log), TEST_PASSED);
    EXPECT_EQ(empty.getResult(), RESULT_PASS);

    // Takes the place of the plain file, and its open list starts empty, so the single open below
    // belongs to the third run.
    auto disk = driver("/dev/sda");
    TestUdisk present("udisk");
    EXPECT_EQ(present.execute(&log), TEST_PASSED);
    ASSERT_EQ(disk->opens().size(), 1u);
    EXPECT_EQ(disk->opens()[0].flags & O_ACCMODE, O_RDONLY);
    EXPECT_EQ(kernel.openCount(), 0);
    // Never cleared in this test, so it covers all three runs, the failed one included.
    EXPECT_TRUE(log.lines.empty());
}
