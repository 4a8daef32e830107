// The bootenv program as a whole process against fw_setenv and fw_printenv on the same redundant
// environment: two 64 KiB copies as regular files under a device root, which the outside tools
// reach through a configuration file of their own. Each iteration runs bootenv and then the
// outside tool; before each run of a set the same two copies are put back (untimed), so both
// start from the same flash every time. The argument says which copy is the active one.
//
// The counters are ratios of the median wall times of the runs, measured in the same benchmark:
// "times_fw_setenv" for kel_set, "times_fw_printenv" for kel_get (below 1: bootenv is the
// faster); medians, so that a run that another process held up does not count. The copies live under $TMPDIR
// (default /tmp), so the file system measured is the one that holds it.
#include "envstore/envblock.h"

#include "process.h"
#include "temp_dir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr char s_mtdTable[] =
    "dev:    size   erasesize  name\n"
    "mtd0: 00100000 00020000 \"u-boot\"\n"
    "mtd1: 00010000 00010000 \"u-boot env\"\n"
    "mtd2: 00010000 00010000 \"u-boot env\"\n"
    "mtd3: 00400000 00020000 \"kernel\"\n";

// A typical board's environment, as the simulated board keeps it.
constexpr char s_records[] =
    "bootdelay=3\0baudrate=115200\0bootargs=console=ttyS0,115200 root=/dev/mtdblock4 rootfstype=squashfs\0"
    "bootcmd=nand read 0x40008000 0x120000 0x400000; bootm 0x40008000\0ethaddr=02:00:00:00:51:01\0"
    "camera_chip=cmos_vga\0";

std::string copyImage(int flag)
{
    std::string image(ENV_BLOCK_SIZE, '\0');
    std::memcpy(&image[ENV_FLAG_INDEX + 1], s_records, sizeof s_records);
    image[ENV_FLAG_INDEX] = static_cast<char>(flag);
    const uint32_t crc = env_crc32(reinterpret_cast<const unsigned char*>(&image[ENV_FLAG_INDEX + 1]),
                                   ENV_BLOCK_SIZE - ENV_FLAG_INDEX - 1);
    for (int i = 0; i < 4; ++i) image[i] = static_cast<char>(crc >> (8 * i));
    return image;
}

// Writes over the file's bytes in place (creating it when missing), so that the blocks of a copy
// stay where they are between runs, as a partition's do.
bool writeFile(const std::string& path, const std::string& content)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = pwrite(fd, content.data(), content.size(), 0) == static_cast<ssize_t>(content.size()) &&
                         ftruncate(fd, static_cast<off_t>(content.size())) == 0;
    return close(fd) == 0 && written;
}

// A device root with the two copies, the table that names them and the outside tools' configuration.
class Flash {
public:
    Flash()
    {
        std::filesystem::create_directories(m_dir.file("root/dev"));
        m_dir.write("root/proc/mtd", s_mtdTable);
        m_dir.write("fw_env.config", copy(1) + " 0x0 0x10000 0x10000\n" + copy(2) + " 0x0 0x10000 0x10000\n");
    }

    std::string root() const { return m_dir.file("root"); }
    std::string config() const { return m_dir.file("fw_env.config"); }

    // Both copies as they were at the start: `active` (1 or 2) flagged active, the other obsolete.
    bool reset(int active) const
    {
        return writeFile(copy(1), copyImage(active == 1 ? 1 : 0)) && writeFile(copy(2), copyImage(active == 2 ? 1 : 0));
    }

private:
    std::string copy(int n) const { return m_dir.file("root/dev/mtdblock" + std::to_string(n)); }

    testsupport::TempDir m_dir;  // under $TMPDIR, on the file system measured
};

using Clock = std::chrono::steady_clock;

// Runs the program to its end (the tests' testsupport::Process), its output (both streams) into
// `output` through a pipe, so that no file system but the copies' takes part; its wall time, or a
// negative one when it could not start or did not end with status 0.
double runProcess(const std::vector<std::string>& args, const std::map<std::string, std::string>& environment,
                  std::string& output)
{
    const auto start = Clock::now();
    testsupport::Process process(args[0], std::vector<std::string>(args.begin() + 1, args.end()), environment);
    const int status = process.wait(std::chrono::seconds(60));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    output = process.output();
    return status == 0 ? seconds : -1;
}

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

enum class Command { Reads, Changes };

// One run of bootenv and one of the outside tool per iteration, each from the same flash.
void runInTurn(benchmark::State& state, Command command, const std::vector<std::string>& ours,
               const std::vector<std::string>& theirs, const char* counter)
{
    Flash flash;
    const int active = static_cast<int>(state.range(0));
    if (!flash.reset(active)) {
        state.SkipWithError("cannot make the device root under $TMPDIR");
        return;
    }
    const std::map<std::string, std::string> ourEnvironment = {{"KIOSKER_ROOT", flash.root()}};
    std::vector<std::string> theirArgs = theirs;
    theirArgs.insert(theirArgs.begin() + 1, {"-c", flash.config()});
    std::string ourOutput;
    std::string theirOutput;
    std::vector<double> ourTimes;
    std::vector<double> theirTimes;
    for (auto _ : state) {
        // A reader leaves the copies as they are, and a reset would leave the file system
        // writing them back under the next runs.
        const auto resetFor = [&] {
            if (command == Command::Reads) return true;
            state.PauseTiming();
            const bool reset = flash.reset(active);
            state.ResumeTiming();
            return reset;
        };
        const bool reset = resetFor();
        const double ourTime = runProcess(ours, ourEnvironment, ourOutput);
        const bool resetAgain = resetFor();
        const double theirTime = runProcess(theirArgs, {}, theirOutput);
        if (!reset || !resetAgain || ourTime < 0 || theirTime < 0) {
            const std::string failure = "a run failed; bootenv said: " + ourOutput + "; the baseline said: " + theirOutput;
            state.SkipWithError(failure.c_str());
            return;
        }
        ourTimes.push_back(ourTime);
        theirTimes.push_back(theirTime);
    }
    const double ourMedian = median(ourTimes);
    const double theirMedian = median(theirTimes);
    state.counters[counter] = ourMedian / theirMedian;
    state.counters["bootenv_us"] = ourMedian * 1e6;
    state.counters["baseline_us"] = theirMedian * 1e6;
}

void BM_SetAgainstFwSetenv(benchmark::State& state)
{
    runInTurn(state, Command::Changes, {BOOTENV_BINARY, "kel_set", "target", "new value"}, {FW_SETENV, "target", "new value"},
              "times_fw_setenv");
}
BENCHMARK(BM_SetAgainstFwSetenv)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

void BM_GetAgainstFwPrintenv(benchmark::State& state)
{
    runInTurn(state, Command::Reads, {BOOTENV_BINARY, "kel_get", "bootcmd"}, {FW_PRINTENV, "bootcmd"}, "times_fw_printenv");
}
BENCHMARK(BM_GetAgainstFwPrintenv)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

}  // namespace
