// Power loss during a set, over two partitions: the write-back is cut after every write and torn
// inside the block being written. Afterwards a fresh get must find the old or the new value, and
// every other variable as it was; the store must also take the next set.
#include "env_fixtures.h"
#include "fake_kernel.h"
#include "stdout_capture.h"

#include "envstore/envblock.h"
#include "envstore/syspara.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Passes everything to the real files of the device root, but lets a test cut the power: after
// `completeWrites` node writes the next one stops at `tearAt` bytes (the rest of the block keeping
// its old bytes, or erased to 0xff, or nothing written at all) and every later write and flush fails.
// Flushes are logged, not done: what the log shows is the order the device would see.
class PowerCutKernel : public fake::FakeKernel {
public:
    enum class Tear { Nothing, OldTail, ErasedTail };

    void cutAfter(int completeWrites, Tear tear = Tear::Nothing, size_t tearAt = 0)
    {
        m_allowed = completeWrites;
        m_tear = tear;
        m_tearAt = tearAt;
    }
    int writes() const { return m_writes; }
    const std::vector<std::string>& log() const { return m_log; }

    int open(const char* path, int flags, mode_t mode) override
    {
        int fd = FakeKernel::open(path, flags, mode);
        if (fd >= 0 && std::strstr(path, "/dev/mtdblock")) m_nodes.insert(fd);
        return fd;
    }
    int close(int fd) override
    {
        if (m_nodes.erase(fd)) m_log.push_back("close " + std::to_string(fd));
        return FakeKernel::close(fd);
    }
    ssize_t write(int fd, const void* buf, size_t len) override
    {
        if (!m_nodes.count(fd)) return FakeKernel::write(fd, buf, len);
        if (m_dead) return fail();
        if (m_writes == m_allowed) {
            m_dead = true;
            if (m_tear != Tear::Nothing) {
                size_t kept = std::min(m_tearAt, len);
                FakeKernel::write(fd, buf, kept);
                if (m_tear == Tear::ErasedTail) {
                    std::string erased(len - kept, '\xff');
                    FakeKernel::write(fd, erased.data(), erased.size());
                }
            }
            return fail();
        }
        ++m_writes;
        m_log.push_back("write " + std::to_string(fd));
        return FakeKernel::write(fd, buf, len);
    }
    int fsync(int fd) override
    {
        if (!m_nodes.count(fd)) return FakeKernel::fsync(fd);
        if (m_dead) return fail();
        m_log.push_back("fsync " + std::to_string(fd));
        return 0;
    }

private:
    static int fail()
    {
        errno = EIO;
        return -1;
    }

    std::set<int> m_nodes;
    int m_allowed = -1;
    Tear m_tear = Tear::Nothing;
    size_t m_tearAt = 0;
    int m_writes = 0;
    bool m_dead = false;
    std::vector<std::string> m_log;
};

// Copy states: "v1" valid and active, "v0" valid and obsolete, "c" corrupt.
struct Start {
    const char* copy1;
    const char* copy2;
};
const Start s_starts[] = {{"v1", "v1"}, {"v1", "v0"}, {"v1", "c"},  {"v0", "v1"},
                          {"v0", "v0"}, {"v0", "c"},  {"c", "v1"}, {"c", "v0"}};

// The environment that a get sees, and an older one that must never come back.
const envtest::Vars s_current = {{"bootdelay", "3"}, {"target", "old"}, {"console", "ttyS0,115200"}};
const envtest::Vars s_stale = {{"bootdelay", "9"}, {"target", "stale"}, {"console", "tty0"}, {"gone", "1"}};

class PowerLoss : public ::testing::Test {
protected:
    // Writes the start; the copy that the loader picks holds the current environment.
    void prepare(const Start& start)
    {
        bool copy1Current = std::string(start.copy1) == "v1" || std::string(start.copy2) == "c";
        writeCopy(1, start.copy1, copy1Current);
        writeCopy(2, start.copy2, !copy1Current);
    }

    void writeCopy(int copy, const std::string& state, bool current)
    {
        m_root.writeCopy(copy, envtest::block(current ? s_current : s_stale, envtest::Layout::Redundant,
                                              state == "v1" ? 1 : 0, state == "c"));
    }

    // A set of "target", under whatever kernel the caller installed.
    int setTarget()
    {
        testsupport::StdoutCapture captured;
        int result = kel_setsyspara("target", "new");
        captured.finish();
        return result;
    }

    std::string get(const char* name)
    {
        char value[64] = {};
        uint32_t size = sizeof value - 1;
        testsupport::StdoutCapture capturedAgain;
        int result = kel_getsyspara(name, value, &size);
        capturedAgain.finish();
        return result == 0 ? value : "<none>";
    }

    // What must hold after the power came back.
    void expectRecovered()
    {
        PowerCutKernel uncut;  // only to spare the real flushes of the follow-up set
        std::string target = get("target");
        EXPECT_TRUE(target == "old" || target == "new") << target;
        EXPECT_EQ(get("bootdelay"), "3");
        EXPECT_EQ(get("console"), "ttyS0,115200");
        EXPECT_EQ(get("gone"), "<none>");
        testsupport::StdoutCapture capturedThird;
        EXPECT_EQ(kel_setsyspara("target", "third"), 0);
        capturedThird.finish();
        EXPECT_EQ(get("target"), "third");
        EXPECT_EQ(get("console"), "ttyS0,115200");
    }

    envtest::DeviceRoot m_root{2};
    envtest::ScopedProfile m_profile{env_bootenv_profile()};

public:
    void SetUp() override { m_root.addFramebufferStandIn(); }
};

// Each write reaches the device before anything else is written or a node is closed.
TEST_F(PowerLoss, EveryWriteIsFlushedBeforeTheNextStarts)
{
    for (const Start& start : s_starts) {
        SCOPED_TRACE(std::string(start.copy1) + " / " + start.copy2);
        prepare(start);
        PowerCutKernel kernel;
        ASSERT_EQ(setTarget(), 0);
        const std::vector<std::string>& log = kernel.log();
        ASSERT_FALSE(log.empty());
        for (size_t i = 0; i < log.size(); ++i) {
            if (log[i].rfind("write ", 0) != 0) continue;
            ASSERT_LT(i + 1, log.size());
            EXPECT_EQ(log[i + 1], "fsync " + log[i].substr(6));
        }
    }
}

TEST_F(PowerLoss, CutAfterEveryWrite)
{
    for (const Start& start : s_starts) {
        prepare(start);
        int writes = 0;
        {
            PowerCutKernel kernel;
            ASSERT_EQ(setTarget(), 0);
            writes = kernel.writes();
        }
        for (int cut = 0; cut <= writes; ++cut) {
            SCOPED_TRACE(std::string(start.copy1) + " / " + start.copy2 + ", cut after write " + std::to_string(cut));
            prepare(start);
            {
                PowerCutKernel kernel;
                kernel.cutAfter(cut);
                EXPECT_EQ(setTarget(), cut < writes ? 1 : 0);
            }
            expectRecovered();
        }
    }
}

TEST_F(PowerLoss, TornWritesAtRandomOffsets)
{
    std::mt19937 random(31337);
    int torn = 0;
    for (const Start& start : s_starts) {
        prepare(start);
        int writes = 0;
        {
            PowerCutKernel kernel;
            ASSERT_EQ(setTarget(), 0);
            writes = kernel.writes();
        }
        for (int cut = 0; cut < writes; ++cut) {
            // The header bytes (CRC and flag) always, then offsets anywhere in the block.
            std::vector<size_t> offsets = {0, 1, 2, 3, 4, 5, 6, 64, size_t{ENV_BLOCK_SIZE} - 1};
            while (offsets.size() < 60) offsets.push_back(random() % ENV_BLOCK_SIZE);
            for (size_t offset : offsets) {
                for (auto tear : {PowerCutKernel::Tear::OldTail, PowerCutKernel::Tear::ErasedTail}) {
                    SCOPED_TRACE(std::string(start.copy1) + " / " + start.copy2 + ", write " + std::to_string(cut + 1) +
                                 " torn at " + std::to_string(offset) +
                                 (tear == PowerCutKernel::Tear::OldTail ? " (old tail)" : " (erased tail)"));
                    prepare(start);
                    {
                        PowerCutKernel kernel;
                        kernel.cutAfter(cut, tear, offset);
                        EXPECT_EQ(setTarget(), 1);
                    }
                    expectRecovered();
                    ++torn;
                    if (HasFailure()) return;
                }
            }
        }
    }
    EXPECT_GE(torn, 1000);
}

}  // namespace
