// Finding the environment partitions in /proc/mtd.
#include "env_fixtures.h"
#include "stdout_capture.h"

#include "envstore/mtdtable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks how env_find_partitions turns the text of proc/mtd into up to two block device nodes, and
// how GetMatchID judges a single line. Each table row is written into a fresh DeviceRoot, both
// node buffers are prepared, and then the count, the printed text and the whole buffers are
// compared. The capture starts after that setup, so only output of the search itself is compared.
const std::string s_header = "dev:    size   erasesize  name\n";

// The count is not the number of usable nodes: a matching line whose device number cannot be used
// still counts, while its node stays blank.
struct DiscoveryCase {
    const char* title;
    std::string table;
    int count;
    std::string node1;
    std::string node2;
    std::string output;
};

TEST(MtdDiscovery, Table)
{
    // Expected content of a node that got no partition: a blank stands where the number would go,
    // so "/dev/mtdblock " and "/dev/mtdblock1" have the same length.
    const std::string blank = "/dev/mtdblock ";
    // A count of 0 has two different messages: " end of\tfile" when no header line turned up, and
    // the "search mtd partition" text when the header was there but no complete line after it
    // matched. A name matches after a quote or a TAB, not after a plain blank.
    const DiscoveryCase cases[] = {
        {"two partitions", envtest::mtdTable(2), 2, "/dev/mtdblock1", "/dev/mtdblock2", ""},
        {"one partition", envtest::mtdTable(1), 1, "/dev/mtdblock1", blank, ""},
        {"no header", "mtd1: 00020000 00020000 \"u-boot env\"\n", 0, blank, blank, " end of\tfile"},
        {"empty table", "", 0, blank, blank, " end of\tfile"},
        {"header, no match", s_header + "mtd0: 00100000 00020000 \"u-boot\"\n", 0, blank, blank,
         "search mtd partition to end of file /proc/mtd"},
        {"any case", "DeV: size erasesize name\nmtd4: 0 0 \"U-Boot ENV\"\n", 1, "/dev/mtdblock4", blank, ""},
        {"unquoted name", s_header + "mtd1: 00020000 00020000 u-boot env\n", 0, blank, blank,
         "search mtd partition to end of file /proc/mtd"},
        {"TAB before the name", s_header + "mtd5:\tu-boot env\n", 1, "/dev/mtdblock5", blank, ""},
        {"name shorter than the prefix before '.'", s_header + "mtd1: 0 0 \"u-boot.env\"\n", 0, blank, blank,
         "search mtd partition to end of file /proc/mtd"},
        {"name that only begins with it", s_header + "mtd6: 0 0 \"u-boot environment\"\n", 1, "/dev/mtdblock6", blank, ""},
        {"three partitions: the first two", s_header + "mtd1: 0 0 \"u-boot env\"\nmtd2: 0 0 \"u-boot env\"\nmtd3: 0 0 \"u-boot env\"\n",
         2, "/dev/mtdblock1", "/dev/mtdblock2", ""},
        {"lines before the header are skipped", "mtd8: 0 0 \"u-boot env\"\n" + s_header + "mtd9: 0 0 \"u-boot env\"\n", 1,
         "/dev/mtdblock9", blank, ""},
        {"a last line without newline is not examined", s_header + "mtd1: 0 0 \"u-boot env\"", 0, blank, blank,
         "search mtd partition to end of file /proc/mtd"},
        {"two-digit partitions", s_header + "mtd12: 0 0 \"u-boot env\"\nmtd3: 0 0 \"u-boot env\"\n", 2, "/dev/mtdblock12",
         "/dev/mtdblock3", ""},
        {"a number too long for the node stays unaddressable", s_header + "mtd1234567: 0 0 \"u-boot env\"\nmtd2: 0 0 \"u-boot env\"\n",
         2, blank, "/dev/mtdblock2", "mtd partition\tmtd1234567:\thas no device number that a node can take\n"},
        {"a device name without number", s_header + "mtdX: 0 0 \"u-boot env\"\n", 1, blank, blank,
         "mtd partition\tmtdX:\thas no device number that a node can take\n"},
        // The tail of an over-long line must not pass for a line of its own.
        {"over-long line", s_header + "mtd0: 0 0 \"" + std::string(600, 'n') + "\"mtd7: 0 0 \"u-boot env\"\nmtd2: 0 0 \"u-boot env\"\n",
         1, "/dev/mtdblock2", blank, ""},
        {"binary noise", s_header + std::string("\x01\xff\"\t\n\0\0u-boot env\n", 18), 0, blank, blank,
         "search mtd partition to end of file /proc/mtd"},
    };
    envtest::ScopedProfile verbose(env_bootenv_profile());
    for (const DiscoveryCase& c : cases) {
        SCOPED_TRACE(c.title);
        envtest::DeviceRoot root;
        root.writeMtd(c.table);
        char node1[ENV_NODE_SIZE];
        char node2[ENV_NODE_SIZE];
        // The arrays are uninitialised, so both need defined contents before the search; the
        // checks below read them as C strings up to the last byte.
        env_prepare_node(node1);
        env_prepare_node(node2);
        testsupport::StdoutCapture captured;
        EXPECT_EQ(env_find_partitions(node1, node2), c.count);
        EXPECT_EQ(captured.finish(), c.output);
        EXPECT_EQ(std::string(node1), c.node1);
        EXPECT_EQ(std::string(node2), c.node2);
        // The rest of the buffer must be NUL as well, so no remains of a longer name stay behind.
        // "/dev/mtdblock12" has 15 characters, so the bytes from index 15 to the end are compared
        // with zeros.
        EXPECT_EQ(std::string(node1 + std::string(node1).size(), ENV_NODE_SIZE - std::string(node1).size()),
                  std::string(ENV_NODE_SIZE - std::string(node1).size(), '\0'));
    }
}

TEST(MtdDiscovery, MissingTable)
{
    envtest::DeviceRoot root;
    // Without the file the count is 0, just as for an empty table, so only the message tells the
    // two situations apart.
    std::remove(root.dir().file("proc/mtd").c_str());
    char node1[ENV_NODE_SIZE];
    char node2[ENV_NODE_SIZE];
    env_prepare_node(node1);
    env_prepare_node(node2);
    envtest::ScopedProfile verbose(env_bootenv_profile());
    testsupport::StdoutCapture captured;
    EXPECT_EQ(env_find_partitions(node1, node2), 0);
    EXPECT_EQ(captured.finish(), "open file\t/proc/mtd\tfail\n");
}

TEST(MtdDiscovery, GetMatchIdReturnsTheCharacterAtIndexThree)
{
    struct Case {
        std::string line;
        // A match yields the character code, not the number: '7' is 55 in ASCII. 0 means that the
        // line does not match.
        int expected;
    };
    const Case cases[] = {
        {"mtd7: 00020000 00020000 \"u-boot env\"\n", '7'},
        {"mtd7: 00020000 00020000 \"u-boot env.backup\"\n", '7'},
        {"mtd7: 00020000 00020000 \"U-BOOT ENV\"\r\n", '7'},
        {"mtd7: 00020000 00020000 \"uboot env\"\n", 0},
        {"mtd7: 00020000 00020000 \"kernel\"\n", 0},
        {"mtd7: 00020000 00020000 \"\"\n", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        // GetMatchID gets a writable pointer into this copy, which leaves c.line intact for the
        // failure message. For the empty row the pointer leads to a terminating NUL.
        std::string line = c.line;
        EXPECT_EQ(GetMatchID(line.data()), c.expected) << c.line;
    }
}

}  // namespace
