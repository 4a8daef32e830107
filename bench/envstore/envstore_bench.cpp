// What one get or set of a boot environment variable costs: the CRC over the data area, the record
// search, and a whole load-modify-write over two partition stand-ins, with and without the flushes.
#include "envstore/envblock.h"
#include "envstore/profile.h"
#include "envstore/records.h"
#include "envstore/syspara.h"
#include "platform/kernel.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// An environment of `count` records "var<i>=value<i>", redundant layout, valid, flag `flag`.
std::vector<unsigned char> makeBlock(int count, int flag)
{
    // The zero fill supplies the NUL after each record. count must be small enough for the records
    // to fit the block: 1000 of them take 15780 bytes, NULs included.
    std::vector<unsigned char> block(ENV_BLOCK_SIZE, 0);
    mtd_sector = 0x11;
    size_t pos = 5;
    for (int i = 0; i < count; ++i) {
        std::string record = "var" + std::to_string(i) + "=value" + std::to_string(i);
        std::copy(record.begin(), record.end(), block.begin() + static_cast<long>(pos));
        // Steps over the record and its NUL: var0=value0 has 11 bytes and starts at 5, so var1
        // starts at 17.
        pos += record.size() + 1;
    }
    block[ENV_FLAG_INDEX] = static_cast<unsigned char>(flag);
    update_crc32(block.data());
    return block;
}

void BM_Crc32DataArea(benchmark::State& state)
{
    std::vector<unsigned char> data(ENV_BLOCK_SIZE - 5, 0x5a);
    for (auto _ : state) benchmark::DoNotOptimize(env_crc32(data.data(), data.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Crc32DataArea);

void BM_ReadLastOfRecords(benchmark::State& state)
{
    int count = static_cast<int>(state.range(0));
    std::vector<unsigned char> block = makeBlock(count, 1);
    // The last record's name, var9 or var999, makes the search pass the records before it.
    std::string name = "var" + std::to_string(count - 1);
    char buffer[64];
    for (auto _ : state) {
        // Passed by address, so the capacity is set again before each call.
        uint32_t size = sizeof buffer;
        benchmark::DoNotOptimize(env_read_para(name.c_str(), buffer, block.data(), &size));
    }
}
BENCHMARK(BM_ReadLastOfRecords)->Arg(10)->Arg(1000);

// A device root in a temporary directory with two environment partitions.
class DeviceRoot {
public:
    DeviceRoot()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "envstore-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real directory name afterwards.
        if (!mkdtemp(pattern.data())) std::abort();
        m_path = pattern;
        std::filesystem::create_directories(m_path + "/proc");
        std::filesystem::create_directories(m_path + "/dev");
        // The unnamed stream closes at the end of the statement, so the table is written out
        // before the profile is used.
        std::ofstream(m_path + "/proc/mtd") << "dev:    size   erasesize  name\n"
                                               "mtd1: 00020000 00020000 \"u-boot env\"\n"
                                               "mtd2: 00020000 00020000 \"u-boot env redund\"\n";
        std::ofstream(m_path + "/dev/fb0");
        write("/dev/mtdblock1", makeBlock(100, 1));
        write("/dev/mtdblock2", makeBlock(100, 0));
        // The variable is process-wide, so only one DeviceRoot can be in use at a time.
        setenv("KIOSKER_ROOT", m_path.c_str(), 1);
        env_use_profile(env_bootenv_profile());
    }
    ~DeviceRoot()
    {
        unsetenv("KIOSKER_ROOT");
        // With an error_code, remove_all reports a file system failure instead of throwing out of
        // the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

private:
    void write(const std::string& node, const std::vector<unsigned char>& block)
    {
        std::ofstream(m_path + node, std::ios::binary).write(reinterpret_cast<const char*>(block.data()), ENV_BLOCK_SIZE);
    }
    std::string m_path;
};

// The real kernel without the flushes, to show what they cost.
class NoFlushKernel : public sysio::RealKernel {
public:
    // Installs itself and keeps the kernel it replaced, which the destructor puts back; nested
    // instances must therefore go in reverse order.
    NoFlushKernel() : m_previous(sysio::setKernel(this)) {}
    ~NoFlushKernel() override { sysio::setKernel(m_previous); }
    int fsync(int) override { return 0; }

private:
    sysio::Kernel* m_previous;
};

void BM_GetCycle(benchmark::State& state)
{
    DeviceRoot root;
    char buffer[200];
    for (auto _ : state) {
        uint32_t size = sizeof buffer;
        benchmark::DoNotOptimize(kel_getsyspara("var99", buffer, &size));
    }
}
BENCHMARK(BM_GetCycle);

void BM_SetCycle(benchmark::State& state)
{
    DeviceRoot root;
    bool flush = state.range(0) != 0;
    // Declared after root, so the previous kernel is back before the directory is removed. A null
    // pointer leaves the current kernel, flushes included, in place.
    std::unique_ptr<NoFlushKernel> noFlush(flush ? nullptr : new NoFlushKernel);
    int i = 0;
    // bootcount is not among makeBlock's records, and the counter gives each pass a new value, so
    // no set repeats the one before it.
    for (auto _ : state) benchmark::DoNotOptimize(kel_setsyspara("bootcount", std::to_string(i++).c_str()));
    state.SetLabel(flush ? "flushed" : "not flushed");
}
BENCHMARK(BM_SetCycle)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
