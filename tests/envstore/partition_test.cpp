// Loading the current copy and writing a changed block back, over one and two partitions.
#include "env_fixtures.h"
#include "stdout_capture.h"

#include "envstore/partition.h"
#include "envstore/records.h"
#include "envstore/syspara.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>

namespace {

using envtest::Layout;

// Copy states: "v1" valid and active, "v0" valid with flag 0, "ff" valid with flag 0xff,
// "c" corrupt CRC, "short" a truncated node, "-" no node.
std::string copyContent(const std::string& state, const std::string& who)
{
    // "who" tells which copy was loaded or overwritten; "bootdelay" is never changed by the
    // write-back tests, so its loss shows that a write damaged other records.
    envtest::Vars vars = {{"bootdelay", "3"}, {"who", who}};
    if (state == "short") return envtest::block(vars).substr(0, 100);
    // A corrupt copy also gets flag 0; what sets it apart from "v0" is the last argument of
    // envtest::block below.
    int flag = state == "v1" ? 1 : state == "ff" ? 0xff : 0;
    return envtest::block(vars, Layout::Redundant, flag, state == "c");
}

// What a test reads on a copy, without the store's help: "<who>/<flag>", "corrupt" or "-".
std::string describe(const std::string& content, Layout layout = Layout::Redundant)
{
    // The size is checked first because the code below reads fixed offsets up to the end of a full
    // block.
    if (content.size() != ENV_BLOCK_SIZE) return content.empty() ? "-" : "short";
    // The data follows the four CRC bytes, and in the redundant layout one flag byte too. The CRC
    // covers the data only, so a copy can be marked obsolete by changing its flag without a new
    // CRC.
    size_t start = layout == Layout::Single ? 4 : 5;
    uint32_t crc = env_crc32(reinterpret_cast<const unsigned char*>(content.data()) + start, ENV_BLOCK_SIZE - start);
    // The CRC is stored with its lowest byte first: 0x12345678 would lie in the block as 78 56 34
    // 12. The casts keep a negative char from comparing unequal to the same byte.
    for (int i = 0; i < 4; ++i)
        if (static_cast<unsigned char>(content[i]) != static_cast<unsigned char>(crc >> (8 * i))) return "corrupt";
    std::string who = "?";
    bool bootdelay = false;
    // Records are NUL-terminated and an empty one ends the list. "bootdelay=3" at offset 5 has 11
    // characters, so the next record starts at 5 + 12 = 17.
    for (size_t pos = start; pos < content.size() && content[pos] != '\0';) {
        std::string record(content.c_str() + pos);
        if (record == "bootdelay=3") bootdelay = true;
        if (record.rfind("who=", 0) == 0) who = record.substr(4);
        pos += record.size() + 1;
    }
    if (!bootdelay) return "lost bootdelay";
    if (layout == Layout::Single) return who;
    return who + "/" + std::to_string(static_cast<unsigned char>(content[ENV_FLAG_INDEX]));
}

class PartitionStore : public ::testing::Test {
protected:
    // The number of partitions and the copies are independent: two partitions with "-" for copy 2
    // means that the table lists a second partition whose node does not exist.
    void prepare(int partitions, const std::string& copy1, const std::string& copy2)
    {
        m_root.reset();  // its KIOSKER_ROOT goes before the next one's comes
        m_root = std::make_unique<envtest::DeviceRoot>(partitions);
        m_root->addFramebufferStandIn();
        if (copy1 != "-") m_root->writeCopy(1, copyContent(copy1, "one"));
        if (copy2 != "-") m_root->writeCopy(2, copyContent(copy2, "two"));
    }

    // sf_env_init with fresh node buffers: the loaded block's "who", or "fail".
    std::string load()
    {
        env_prepare_node(m_path1);
        env_prepare_node(m_path2);
        EnvBlock block = sf_env_init(m_path1, m_path2, EnvAccess::Read);
        env_unlock();
        EXPECT_FALSE(mtd_fd1.valid() || mtd_fd2.valid());
        if (!block) return "fail";
        char who[8] = {};
        uint32_t size = sizeof who - 1;
        return env_read_para("who", who, block.get(), &size) == 0 ? who : "?";
    }

    // Reads through the public call instead of a block the test holds, so after a write it shows
    // which copy the store now chooses.
    std::string getWho()
    {
        char who[16] = {};
        uint32_t size = sizeof who - 1;
        testsupport::StdoutCapture captured;
        int result = kel_getsyspara("who", who, &size);
        captured.finish();
        return result == 0 ? who : "fail";
    }

    // Declared before m_root and therefore destroyed after it: the profile stays in force until
    // the device root is gone.
    envtest::ScopedProfile m_profile{env_bootenv_profile()};
    std::unique_ptr<envtest::DeviceRoot> m_root;
    char m_path1[ENV_NODE_SIZE];
    char m_path2[ENV_NODE_SIZE];
};

// The expected state is the value of mtd_sector: its low digit is the copy loaded, 1 or 2, and
// 0x10 is added if that copy was active. 0x12 thus means copy 2, active.
struct LoadCase {
    int partitions;
    const char* copy1;
    const char* copy2;
    int state;  // 0: the load fails
    const char* who;
    std::string output;
};

TEST_F(PartitionStore, LoadRules)
{
    const std::string dev1Crc = "mtd dev1 crc32 is not correct\n";
    const std::string dev2Crc = "mtd dev2 crc32 is not correct\n";
    const std::string noCopy2 = "open flash error device\tnode is\t/dev/mtdblock2\nmtd dev2 open fail\n";
    const std::string blankCopy2 = "open flash error device\tnode is\t/dev/mtdblock \nmtd dev2 open fail\n";
    const LoadCase cases[] = {
        {2, "v1", "v1", 0x11, "one", ""},
        {2, "v1", "v0", 0x11, "one", ""},
        {2, "v1", "c", 0x11, "one", ""},
        {2, "v1", "-", 0x11, "one", ""},
        {2, "v0", "v1", 0x12, "two", ""},
        {2, "v0", "v0", 2, "two", ""},
        {2, "ff", "v0", 2, "two", ""},
        {2, "v0", "c", 1, "one", dev2Crc},
        {2, "v0", "short", 1, "one", dev2Crc},
        {2, "v0", "-", 1, "one", noCopy2},
        {2, "c", "v1", 0x12, "two", dev1Crc},
        {2, "c", "v0", 2, "two", dev1Crc},
        {2, "short", "v0", 2, "two", dev1Crc},
        {2, "c", "c", 0, "fail", dev1Crc + dev2Crc},
        {2, "c", "-", 0, "fail", dev1Crc + noCopy2},
        // A copy 1 that does not open counts as one that is not valid.
        {2, "-", "v1", 0x12, "two", "open flash error device\tnode is\t/dev/mtdblock1\n" + dev1Crc},
        {2, "-", "-", 0, "fail", "open flash error device\tnode is\t/dev/mtdblock1\n" + dev1Crc + noCopy2},
        {1, "v1", "-", 0x11, "one", ""},
        {1, "v0", "-", 1, "one", blankCopy2},
        {1, "c", "-", 0, "fail", dev1Crc + blankCopy2},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.partitions) + " partitions, " + c.copy1 + " / " + c.copy2);
        prepare(c.partitions, c.copy1, c.copy2);
        mtd_sector = -1;
        testsupport::StdoutCapture captured;
        EXPECT_EQ(load(), c.who);
        EXPECT_EQ(captured.finish(), c.output);
        if (c.state != 0) {
            EXPECT_EQ(mtd_sector, c.state);
        }
    }
}

struct WriteBackCase {
    int partitions;
    const char* copy1;
    const char* copy2;
    int result;
    const char* after1;
    const char* after2;
};

// The new contents always go to the copy that was not loaded, with the flag set; an active loaded
// copy is marked obsolete afterwards. Only with no second copy is an obsolete copy rewritten in place.
TEST_F(PartitionStore, WriteBackOfEveryState)
{
    // In the first row copy 1 is loaded, so "new" goes to copy 2 with flag 1 and copy 1 drops to
    // flag 0 but keeps its old contents. In the last row the only copy is active and there is
    // nowhere else to write, so the call returns 1 and the copy stays as it was.
    const WriteBackCase cases[] = {
        {2, "v1", "v1", 0, "one/0", "new/1"},
        {2, "v1", "v0", 0, "one/0", "new/1"},
        {2, "v1", "c", 0, "one/0", "new/1"},
        {2, "v0", "v1", 0, "new/1", "two/0"},
        {2, "c", "v1", 0, "new/1", "two/0"},
        {2, "v0", "v0", 0, "new/1", "two/0"},
        {2, "c", "v0", 0, "new/1", "two/0"},
        {2, "v0", "c", 0, "one/0", "new/1"},
        {2, "v0", "-", 0, "new/1", "-"},
        {1, "v0", "-", 0, "new/1", "-"},
        {1, "v1", "-", 1, "one/1", "-"},
    };
    for (const WriteBackCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.partitions) + " partitions, " + c.copy1 + " / " + c.copy2);
        prepare(c.partitions, c.copy1, c.copy2);
        testsupport::StdoutCapture captured;
        EXPECT_EQ(kel_setsyspara("who", "new"), c.result);
        captured.finish();
        EXPECT_FALSE(mtd_fd1.valid() || mtd_fd2.valid());
        EXPECT_EQ(describe(m_root->readCopy(1)), c.after1);
        EXPECT_EQ(describe(m_root->readCopy(2)), c.after2);
        // After a refused write the old value must still be readable.
        EXPECT_EQ(getWho(), c.result == 0 ? "new" : "one");
    }
}

// A set writes back the copy it loaded and checked, with its change: a writer that does not take
// the lock and changes the node between the load and the write-back (here in a page that the set
// does not touch) is not mixed into the new copy under a fresh CRC.
TEST_F(PartitionStore, ASetWritesBackTheCopyAsItWasLoaded)
{
    prepare(2, "v1", "v0");
    const std::string loaded = m_root->readCopy(1);
    env_prepare_node(m_path1);
    env_prepare_node(m_path2);
    EnvBlock block = sf_env_init(m_path1, m_path2, EnvAccess::Change);
    ASSERT_TRUE(block);
    std::string meddled = loaded;
    meddled.replace(ENV_BLOCK_SIZE - 4096, 4096, 4096, 'x');
    m_root->writeCopy(1, meddled);
    ASSERT_EQ(env_write_para_byte("who", "new", block.get()), 0);
    update_crc32(block.get());
    EXPECT_EQ(copy_to_uboot_valid_env(block.get(), m_path1, m_path2), 0);
    env_unlock();
    const std::string written = m_root->readCopy(2);
    EXPECT_EQ(describe(written), "new/1");
    EXPECT_EQ(written.substr(ENV_BLOCK_SIZE - 4096), loaded.substr(ENV_BLOCK_SIZE - 4096));
}

// Write-protected flash: the nodes open only for reading. A get reads it as any other; a set
// fails and changes nothing.
TEST_F(PartitionStore, WriteProtectedFlashIsReadAndNotWritten)
{
    // The copies' nodes refuse every open but a read-only one.
    class ReadOnlyFlash : public fake::FakeKernel {
    public:
        int open(const char* path, int flags, mode_t mode) override
        {
            if (std::strstr(path, "/dev/mtdblock") && (flags & O_ACCMODE) != O_RDONLY) {
                errno = EROFS;
                return -1;
            }
            return FakeKernel::open(path, flags, mode);
        }
    };
    for (const char* copy1 : {"v1", "c", "v0"}) {
        SCOPED_TRACE(copy1);
        prepare(2, copy1, "v0");
        ReadOnlyFlash kernel;
        EXPECT_EQ(getWho(), copy1 == std::string("v1") ? "one" : "two");
        testsupport::StdoutCapture captured;
        EXPECT_EQ(kel_setsyspara("who", "new"), 1);
        EXPECT_NE(captured.finish().find("open flash error device"), std::string::npos);
        EXPECT_EQ(getWho(), copy1 == std::string("v1") ? "one" : "two");
    }
}

TEST_F(PartitionStore, ActiveCopyWithoutSecondPartitionIsNotOverwritten)
{
    prepare(1, "v1", "-");
    testsupport::StdoutCapture captured;
    EXPECT_EQ(kel_setsyspara("who", "new"), 1);
    EXPECT_EQ(captured.finish(), "open flash error device\tnode is\t/dev/mtdblock \n");
}

TEST_F(PartitionStore, ReplacesDeletesAndRefusesThroughThePublicCalls)
{
    prepare(2, "v1", "v0");
    testsupport::StdoutCapture captured;
    // An empty string stores a variable with an empty value, while a null value deletes it. Both
    // calls write, so the snapshots are taken only after them.
    EXPECT_EQ(kel_setsyspara("extra", ""), 0);
    EXPECT_EQ(kel_setsyspara("extra", nullptr), 0);
    std::string before2 = m_root->readCopy(2);
    std::string before1 = m_root->readCopy(1);
    EXPECT_EQ(kel_setsyspara("extra", nullptr), 1);  // deleting an absent name writes nothing
    EXPECT_EQ(kel_setsyspara(nullptr, "x"), 1);
    EXPECT_EQ(captured.finish(), "");
    EXPECT_EQ(m_root->readCopy(1), before1);
    EXPECT_EQ(m_root->readCopy(2), before2);

    char buffer[4];
    // The size goes in as capacity and comes back as the length of the value, here 4 and then 1;
    // the string is built from that length because no NUL is promised.
    uint32_t size = sizeof buffer;
    testsupport::StdoutCapture capturedAgain;
    EXPECT_EQ(kel_getsyspara("bootdelay", buffer, &size), 0);
    EXPECT_EQ(std::string(buffer, size), "3");
    EXPECT_EQ(kel_getsyspara(nullptr, buffer, &size), 1);
    capturedAgain.finish();
}

// On a single-copy chip family one partition holds the single layout, written in place; two
// partitions keep the redundant layout whatever the chip.
TEST_F(PartitionStore, SingleCopyChipFamilies)
{
    EnvProfile profile = env_bootenv_profile();
    profile.singleCopyFamilies = {0x1234, 0x5678};
    env_use_profile(profile);
    envtest::Vars vars = {{"bootdelay", "3"}, {"who", "one"}};
    fake::FakeKernel kernel;
    // The upper 16 bits of the id 0x56780002 equal the second listed family, 0x5678.
    auto framebuffer = std::make_shared<envtest::ChipIdFramebuffer>(0x56780002);

    prepare(1, "-", "-");
    kernel.add(m_root->dir().file("dev/fb0"), framebuffer);
    m_root->writeCopy(1, envtest::block(vars, Layout::Single, 0, true));
    testsupport::StdoutCapture captured;
    EXPECT_EQ(load(), "fail");
    // The single layout has its own message, without the copy number that "dev1" and "dev2" carry.
    EXPECT_EQ(captured.finish(), "mtd dev crc32 is not correct\n");

    m_root->writeCopy(1, envtest::block(vars, Layout::Single));
    EXPECT_EQ(load(), "one");
    // 3 stands for the single layout, next to the values 1, 2, 0x11 and 0x12 of the redundant one.
    EXPECT_EQ(mtd_sector, 3);
    EXPECT_EQ(kel_setsyspara("who", "new"), 0);
    EXPECT_EQ(describe(m_root->readCopy(1), Layout::Single), "new");
    EXPECT_EQ(getWho(), "new");

    prepare(2, "v0", "v1");
    // prepare has built a new device root, so the framebuffer must be registered again under the
    // path of that root.
    kernel.add(m_root->dir().file("dev/fb0"), framebuffer);
    EXPECT_EQ(load(), "two");
    EXPECT_EQ(mtd_sector, 0x12);
    // The counter runs over the whole test and shows that the chip id was really asked for, not
    // that the last load did so.
    EXPECT_GT(framebuffer->requests(), 0);
}

}  // namespace
