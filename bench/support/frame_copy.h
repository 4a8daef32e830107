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

// CPU seconds per frame copy: the median of repeated rounds, measured anew at each call.
double frameCopySeconds();

// Runs `body` once per iteration and reports its CPU time in frame copies as the counter
// "frame_copies". The copy is timed just before and just after the body's run, so that each
// repetition is set against the machine as it was during that repetition: a baseline taken once
// per process made all the repetitions of a run high or low together.
template <class Body>
void runInFrameCopies(benchmark::State& state, Body body)
{
    const double copyBefore = frameCopySeconds();
    const double start = threadSeconds();
    for (auto _ : state) body();
    const double spent = threadSeconds() - start;
    const double copy = (copyBefore + frameCopySeconds()) / 2;
    state.counters["frame_copies"] = spent / static_cast<double>(state.iterations()) / copy;
}

}  // namespace bench
