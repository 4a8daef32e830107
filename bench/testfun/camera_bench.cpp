// Converting one 640x480 YUYV frame of the camera to 32-bit pixels, against libyuv's YUY2 to ARGB
// on the same frame (the same output bytes per pixel: blue, green, red, then 0 or alpha).
// The "libyuv_ratio" counter is the camera conversion's time in libyuv conversions, both measured
// in the same run.
#include "testfun/camera_frame.h"

#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480;

// A frame whose every pair has its own bytes, so no branch or cache line is always the same.
std::vector<uint8_t> makeFrame()
{
    std::vector<uint8_t> frame(size_t{kWidth} * kHeight * 2);
    uint32_t state = 12345;
    for (uint8_t& byte : frame) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 16);
    }
    return frame;
}

const std::vector<uint8_t>& frame()
{
    static const std::vector<uint8_t> s_frame = makeFrame();
    return s_frame;
}

void convertWithLibyuv(std::vector<uint8_t>& pixels)
{
    libyuv::YUY2ToARGB(frame().data(), kWidth * 2, pixels.data(), kWidth * 4, kWidth, kHeight);
}

void convertAsTheCamera(std::vector<uint8_t>& pixels)
{
    const FrameFormat format{kWidth, kHeight, kWidth * 2, FrameLayout::Packed};
    convert_frame(frame().data(), frame().size(), format, pixels.data());
}

double secondsPerLibyuvFrame()
{
    std::vector<uint8_t> pixels(size_t{kWidth} * kHeight * 4);
    const int frames = 500;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        convertWithLibyuv(pixels);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
}

void BM_LibyuvYuy2ToArgb(benchmark::State& state)
{
    std::vector<uint8_t> pixels(size_t{kWidth} * kHeight * 4);
    for (auto _ : state) {
        convertWithLibyuv(pixels);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LibyuvYuy2ToArgb)->Unit(benchmark::kMicrosecond);

void BM_CameraConvertFrame(benchmark::State& state)
{
    std::vector<uint8_t> pixels(size_t{kWidth} * kHeight * 4);
    double libyuv = secondsPerLibyuvFrame();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        convertAsTheCamera(pixels);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                  static_cast<double>(state.iterations());
    state.counters["libyuv_ratio"] = each / libyuv;
}
BENCHMARK(BM_CameraConvertFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
