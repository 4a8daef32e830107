// The baseline of the screen benchmarks' figures: one copy of an 800x480 RGB565 frame, measured in
// the same run. BM_FrameCopy reports it on its own in every program that uses it.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace bench {

// Seconds per frame copy: the median of repeated rounds, measured once per process.
double frameCopySeconds();

// Runs `body` once per iteration and reports its time in frame copies as the counter
// "frame_copies".
template <class Body>
void runInFrameCopies(benchmark::State& state, Body body)
{
    const double copy = frameCopySeconds();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    state.counters["frame_copies"] = spent.count() / static_cast<double>(state.iterations()) / copy;
}

}  // namespace bench
