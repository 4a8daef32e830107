// Power cuts at every byte of every write that a set makes, in both layouts: the redundant one over
// two partitions and the single-copy one. One uncut set is recorded write by write, each as the
// flash takes it: a block node rewrites the whole erase block (here the 64 KiB block) that a write
// falls into, erasing it first, so a write of a few bytes is cut anywhere in its block. Each cut is
// the flash as it would be found afterwards: the writes before it whole, the one it hits landed up
// to the cut, its rest either still old (a write over the old bytes) or erased (0xff). Every such flash is
// read back by a reader written here from the block format alone (zlib's CRC-32, its own record
// parsing), and, at every distinct flash state of the old-tail cuts and at spread offsets of the
// erased-tail ones, by the store's own get and by the bootenv program. Each must find the old or the
// new environment, whole, and never the stale one of an obsolete copy; the single-copy layout, which
// has nothing to fall back on, may find none while its one write is torn, but never a wrong one.
#include "block_format.h"
#include "env_fixtures.h"
#include "fake_kernel.h"
#include "process.h"
#include "stdout_capture.h"

#include "envstore/profile.h"
#include "envstore/syspara.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using envtest::dataCrc;
using envtest::dataStart;
using envtest::Layout;
using envtest::Vars;

constexpr size_t kBlock = 65536;
const Vars s_old = {{"bootdelay", "3"}, {"target", "old"}, {"console", "ttyS0,115200"}, {"bootargs", std::string(300, 'a')}};
const Vars s_new = {{"bootdelay", "3"}, {"console", "ttyS0,115200"}, {"bootargs", std::string(300, 'a')}, {"target", "new"}};
// What an obsolete copy holds: it must never come back.
const Vars s_stale = {{"bootdelay", "9"}, {"target", "stale"}, {"console", "tty0"}};
const char* const s_names[] = {"bootdelay", "target", "console", "bootargs"};

// What a valid copy's environment is: "old", "new" or what else.
struct CopyView {
    bool valid = false;
    bool active = false;
    std::string what;
};

std::string describe(const Vars& vars);

CopyView readFormat(const unsigned char* image, Layout layout, uint32_t crc)
{
    const envtest::FormatView format = envtest::readBlockFormat(image, layout, crc);
    return {format.valid, format.active, format.valid ? describe(format.vars) : std::string()};
}

// The environments a reader of the format may take from the copies: the valid copy; of two valid
// ones the active one; of two valid copies that both say active, either.
std::vector<std::string> readableEnvironments(const std::vector<CopyView>& copies)
{
    std::vector<const CopyView*> valid;
    for (const CopyView& view : copies)
        if (view.valid) valid.push_back(&view);
    if (valid.size() == 2 && valid[0]->active != valid[1]->active) return {valid[0]->active ? valid[0]->what : valid[1]->what};
    std::vector<std::string> result;
    for (const CopyView* view : valid) result.push_back(view->what);
    return result;
}

// The data area's CRC-32 of a copy whose bytes before `pos` come from a write and the rest from the
// copy as it was (`before`), for pos growing one byte at a time: the written part's CRC grows with
// it, and zlib's crc32_combine joins it to the CRC of the rest, computed once from the end. The same
// value as a CRC over the whole torn copy, without going over 64 KiB at every one of its offsets.
class TornCrc {
public:
    TornCrc(const std::string& before, Layout layout)
        : m_start(dataStart(layout)), m_rest(kBlock + 1, 0), m_done(m_start)
    {
        for (size_t p = kBlock; p-- > m_start;) {
            uint32_t byte = crc32(0, reinterpret_cast<const Bytef*>(&before[p]), 1);
            m_rest[p] = static_cast<uint32_t>(crc32_combine(byte, m_rest[p + 1], static_cast<z_off_t>(kBlock - p - 1)));
        }
    }
    // `image` holds the write up to `pos`; pos only grows from call to call.
    uint32_t next(const std::string& image, size_t pos)
    {
        size_t split = std::max(pos, m_start);
        if (split > m_done) {
            m_written = static_cast<uint32_t>(
                crc32(m_written, reinterpret_cast<const Bytef*>(&image[m_done]), static_cast<uInt>(split - m_done)));
            m_done = split;
        }
        return static_cast<uint32_t>(crc32_combine(m_written, m_rest[split], static_cast<z_off_t>(kBlock - split)));
    }

private:
    size_t m_start;
    std::vector<uint32_t> m_rest;  // m_rest[p]: CRC-32 of before[p, end)
    size_t m_done;                 // the written part's CRC covers [m_start, m_done)
    uint32_t m_written = 0;
};

// ---- The flash, its recorded writes and the cuts. ----

struct FlashWrite {
    int copy;  // 1 or 2
    size_t at;
    std::string bytes;
};

using Flash = std::vector<std::string>;  // copy 1, copy 2

// Passes every write to a copy's node on to the device root's file, and records the erase block it
// falls into as it is after the write.
class JournalKernel : public fake::FakeKernel {
public:
    const std::vector<FlashWrite>& journal() const { return m_journal; }

    int open(const char* path, int flags, mode_t mode) override
    {
        int fd = FakeKernel::open(path, flags, mode);
        const char* node = std::strstr(path, "/dev/mtdblock");
        if (fd >= 0 && node) m_copies[fd] = {std::atoi(node + std::strlen("/dev/mtdblock")), path};
        return fd;
    }
    int close(int fd) override
    {
        m_copies.erase(fd);
        return FakeKernel::close(fd);
    }
    ssize_t write(int fd, const void* buf, size_t len) override
    {
        auto copy = m_copies.find(fd);
        const off_t at = FakeKernel::lseek(fd, 0, SEEK_CUR);
        const ssize_t written = FakeKernel::write(fd, buf, len);
        if (copy != m_copies.end() && written > 0) {
            const size_t blockStart = static_cast<size_t>(at) / kBlock * kBlock;
            std::ifstream file(copy->second.path, std::ios::binary);
            std::string block(kBlock, '\0');
            file.seekg(static_cast<std::streamoff>(blockStart));
            file.read(&block[0], static_cast<std::streamsize>(kBlock));
            m_journal.push_back({copy->second.number, blockStart, block});
        }
        return written;
    }

private:
    struct Copy {
        int number;
        std::string path;
    };
    std::map<int, Copy> m_copies;
    std::vector<FlashWrite> m_journal;
};

enum class Tail { Old, Erased };

// The flash after a cut inside write `index` with `landed` of its bytes on the flash.
Flash flashAfterCut(Flash flash, const std::vector<FlashWrite>& journal, size_t index, size_t landed, Tail tail)
{
    for (size_t i = 0; i < index; ++i) flash[journal[i].copy - 1].replace(journal[i].at, journal[i].bytes.size(), journal[i].bytes);
    const FlashWrite& cut = journal[index];
    std::string& image = flash[cut.copy - 1];
    image.replace(cut.at, landed, cut.bytes, 0, landed);
    if (tail == Tail::Erased) image.replace(cut.at + landed, cut.bytes.size() - landed, cut.bytes.size() - landed, '\xff');
    return flash;
}

// The order of the records carries no meaning: environments compare as sorted lists.
Vars sorted(Vars vars)
{
    std::sort(vars.begin(), vars.end());
    return vars;
}

std::string describe(const Vars& vars)
{
    if (sorted(vars) == sorted(s_old)) return "old";
    if (sorted(vars) == sorted(s_new)) return "new";
    if (sorted(vars) == sorted(s_stale)) return "STALE";
    std::string text;
    for (const auto& [name, value] : vars) text += name + "=" + value.substr(0, 20) + " ";
    return "other: " + text;
}

struct Start {
    const char* name;
    Layout layout;
    Flash flash;
};

std::vector<Start> starts()
{
    using envtest::block;
    return {
        {"redundant, copy 1 active", Layout::Redundant, {block(s_old, Layout::Redundant, 1), block(s_stale, Layout::Redundant, 0)}},
        {"redundant, copy 2 active", Layout::Redundant, {block(s_stale, Layout::Redundant, 0), block(s_old, Layout::Redundant, 1)}},
        {"redundant, copy 2 corrupt", Layout::Redundant, {block(s_old, Layout::Redundant, 1), block(s_stale, Layout::Redundant, 1, true)}},
        {"single copy", Layout::Single, {block(s_old, Layout::Single)}},
    };
}

class PowerCut : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root.addFramebufferStandIn();
        // A chip of a single-copy family: one partition holds the single layout.
        EnvProfile profile = env_bootenv_profile();
        profile.singleCopyFamilies = {0x5678};
        env_use_profile(profile);
    }
    void TearDown() override { env_use_profile(env_kiosker_profile()); }

    void install(const Flash& flash)
    {
        m_root.writeMtd(envtest::mtdTable(static_cast<int>(flash.size())));
        for (size_t copy = 0; copy < flash.size(); ++copy) m_root.writeCopy(static_cast<int>(copy + 1), flash[copy]);
    }

    // A kernel whose framebuffer names the single-copy chip.
    template <class Kernel>
    void addChip(Kernel& kernel)
    {
        kernel.add(m_root.dir().file("dev/fb0"), std::make_shared<envtest::ChipIdFramebuffer>(0x56780001));
    }

    std::vector<FlashWrite> recordSet(const Start& start)
    {
        install(start.flash);
        JournalKernel kernel;
        addChip(kernel);
        testsupport::StdoutCapture quiet;
        EXPECT_EQ(kel_setsyspara("target", "new"), 0);
        quiet.finish();
        return kernel.journal();
    }

    // The environment as the store's get finds it, name by name ("" when it finds nothing).
    Vars storeReads(const Flash& flash)
    {
        install(flash);
        fake::FakeKernel kernel;
        addChip(kernel);
        Vars vars;
        testsupport::StdoutCapture quiet;
        for (const char* name : s_names) {
            char value[400];
            uint32_t size = sizeof value;
            if (kel_getsyspara(name, value, &size) == 0) vars.emplace_back(name, std::string(value, size));
        }
        quiet.finish();
        return vars;
    }

    envtest::DeviceRoot m_root{2};
};

// Both readers at every cut offset (the store's where the flash differs); counts what was read.
TEST_F(PowerCut, EveryOffsetOfEveryWriteLeavesTheOldOrTheNewEnvironment)
{
    long formatReads = 0;
    long storeRead = 0;
    long lost = 0;
    for (const Start& start : starts()) {
        SCOPED_TRACE(start.name);
        std::vector<FlashWrite> journal = recordSet(start);
        ASSERT_FALSE(journal.empty());
        for (size_t index = 0; index < journal.size(); ++index) {
            const FlashWrite& write = journal[index];
            for (Tail tail : {Tail::Old, Tail::Erased}) {
                Flash flash = flashAfterCut(start.flash, journal, index, 0, tail);
                const std::string before = flash[write.copy - 1];
                std::string& image = flash[write.copy - 1];
                const unsigned char* bytes = reinterpret_cast<const unsigned char*>(image.data());
                std::vector<CopyView> views(flash.size());
                for (size_t copy = 0; copy < flash.size(); ++copy) {
                    const unsigned char* other = reinterpret_cast<const unsigned char*>(flash[copy].data());
                    views[copy] = readFormat(other, start.layout, dataCrc(other, start.layout));
                }
                // The cut moves through the write a byte at a time, the copy following it in place.
                TornCrc crc(before, start.layout);
                for (size_t landed = 0; landed <= write.bytes.size(); ++landed) {
                    size_t pos = write.at + landed;
                    if (landed > 0) image[pos - 1] = write.bytes[landed - 1];
                    bool changed = landed == 0 || before[pos - 1] != write.bytes[landed - 1];
                    views[write.copy - 1] = readFormat(bytes, start.layout, crc.next(image, pos));
                    std::vector<std::string> found = readableEnvironments(views);
                    ++formatReads;
                    // Only made when an assertion fails.
                    auto where = [&] {
                        return "write " + std::to_string(index + 1) + " of " + std::to_string(journal.size()) + " cut after " +
                               std::to_string(landed) + " bytes, " + (tail == Tail::Old ? "old tail" : "erased tail");
                    };
                    // One copy written in place cannot survive a cut inside its write: then the CRC
                    // must give the torn copy away, so that nothing of it is taken for an environment.
                    if (found.empty()) {
                        ASSERT_TRUE(start.layout == Layout::Single && landed < write.bytes.size()) << where() << ": no valid copy";
                        ++lost;
                    }
                    for (const std::string& what : found) ASSERT_TRUE(what == "old" || what == "new") << where() << ": " << what;
                    if (landed == write.bytes.size() && index + 1 == journal.size()) {
                        ASSERT_EQ(found.size(), 1u) << where();
                        ASSERT_EQ(found[0], "new") << where();
                    }

                    // The store's get: where the old-tail flash changed, and spread over the erased-tail cuts.
                    bool spread = landed < 8 || landed % 4099 == 0 || landed + 1 >= write.bytes.size();
                    if (tail == Tail::Old ? !changed : !spread) continue;
                    Vars read = storeReads(flash);
                    ++storeRead;
                    std::string what = read.empty() ? "nothing" : describe(read);
                    ASSERT_TRUE(what == "old" || what == "new" || (found.empty() && what == "nothing"))
                        << where() << ": the store read " << what;
                    if (found.size() <= 1) {
                        ASSERT_EQ(what, found.empty() ? "nothing" : found[0]) << where();
                    }
                }
            }
        }
    }
    std::printf("[PowerCut] %ld cuts read by the format reader, %ld by the store; %ld single-copy cuts left no "
                "valid environment\n",
                formatReads, storeRead, lost);
}

// The bootenv program itself, in the redundant layout (the single one needs a chip family that the
// default build does not name): its set writes exactly what the recorded set wrote, and after cuts
// at the places that matter (the CRC, the flag, the first record, the end of each write) its get
// prints the old or the new value.
TEST_F(PowerCut, TheProgramWritesTheRecordedBlocksAndReadsEveryCut)
{
    auto run = [&](const std::vector<std::string>& args) {
        return testsupport::run(BOOTENV_BINARY, args, {{"KIOSKER_ROOT", m_root.path()}}).output;
    };
    int runs = 0;
    for (const Start& start : starts()) {
        if (start.layout != Layout::Redundant) continue;
        SCOPED_TRACE(start.name);
        std::vector<FlashWrite> journal = recordSet(start);
        Flash recorded = flashAfterCut(start.flash, journal, journal.size() - 1, journal.back().bytes.size(), Tail::Old);
        install(start.flash);
        run({"kel_set", "target", "new"});
        EXPECT_EQ(m_root.readCopy(1), recorded[0]);
        EXPECT_EQ(m_root.readCopy(2), recorded[1]);
        for (size_t index = 0; index < journal.size(); ++index) {
            for (size_t landed : {size_t{0}, size_t{3}, size_t{4}, size_t{5}, size_t{6}, size_t{200}, kBlock - 1, kBlock}) {
                for (Tail tail : {Tail::Old, Tail::Erased}) {
                    install(flashAfterCut(start.flash, journal, index, landed, tail));
                    std::string out = run({"kel_get", "target"});
                    ++runs;
                    EXPECT_TRUE(out.find("varval = old \n") != std::string::npos || out.find("varval = new \n") != std::string::npos)
                        << "write " << index + 1 << " cut after " << landed << (tail == Tail::Old ? " (old tail)" : " (erased tail)")
                        << ": " << out;
                }
            }
        }
    }
    std::printf("[PowerCut] %d cuts read by the bootenv program\n", runs);
}

}  // namespace
