/*
 * Measures what one plain copy of an 800x480 frame of 16-bit pixels costs in CPU time. copyFrame
 * moves the same two static buffers for the registered benchmark and for frameCopySeconds, whose
 * figure runInFrameCopies divides by. The buffers are allocated at their first use and then kept.
 */
#include "frame_copy.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

namespace bench {

namespace {

constexpr size_t kFramePixels = 800 * 480;

std::vector<uint16_t>& source()
{
    static std::vector<uint16_t> s_source(kFramePixels, 0x5acb);
    return s_source;
}

std::vector<uint16_t>& target()
{
    static std::vector<uint16_t> s_target(kFramePixels);
    return s_target;
}

void copyFrame()
{
    std::memcpy(target().data(), source().data(), kFramePixels * sizeof(uint16_t));
    // Makes the compiler treat the copied bytes as read, so the memcpy is not dropped.
    benchmark::ClobberMemory();
}

void BM_FrameCopy(benchmark::State& state)
{
    for (auto _ : state) copyFrame();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFramePixels * sizeof(uint16_t)));
}
BENCHMARK(BM_FrameCopy);

}  // namespace

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double frameCopySeconds()
{
    constexpr int kRounds = 9;
    constexpr int kCopies = 100;
    std::vector<double> rounds;
    for (int round = 0; round < kRounds; ++round) {
        const double start = threadSeconds();
        for (int i = 0; i < kCopies; ++i) copyFrame();
        rounds.push_back((threadSeconds() - start) / kCopies);
    }
    // Only the middle element has to be in place, index 4 of 9, so a few disturbed rounds hardly
    // move the figure.
    std::nth_element(rounds.begin(), rounds.begin() + kRounds / 2, rounds.end());
    return rounds[kRounds / 2];
}

}  // namespace bench
