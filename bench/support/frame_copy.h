// The baseline of the screen benchmarks' figures: one copy of an 800x480 RGB565 frame, measured in
// the same run. BM_FrameCopy reports it on its own in every program that uses it.
//
// Both sides are timed in the thread's CPU time, not on the wall clock: on a shared machine the
// time a benchmark waits for a core says nothing about the code, and would swing the ratios by
// whole frame copies from one run to the next.
#pragma once

#include <benchmark/benchmark.h>

namespace bench {

// CPU seconds this thread has run.
double threadSeconds();

// CPU seconds per frame copy: the median of repeated rounds, measured once per process.
double frameCopySeconds();

// Runs `body` once per iteration and reports its CPU time in frame copies as the counter
// "frame_copies".
template <class Body>
void runInFrameCopies(benchmark::State& state, Body body)
{
    const double copy = frameCopySeconds();
    const double start = threadSeconds();
    for (auto _ : state) body();
    const double spent = threadSeconds() - start;
    state.counters["frame_copies"] = spent / static_cast<double>(state.iterations()) / copy;
}

}  // namespace bench
