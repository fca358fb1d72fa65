#pragma once

// Figures that read beside each other: every benchmark that times the host names the bare
// baseline it is held against, and the run prints "ratio", its time over the baseline's time in
// the same run (median over median with --benchmark_repetitions, each repetition over the same
// repetition without aggregates). A run whose baseline comes later is printed once the
// baseline has run, next to it; one whose baseline did not run (a filter left it out) is
// printed at the end, without a ratio.
//
// Benchmarks held against the time of one frame (16 ms, what a key or a move of focus may cost
// before the user sees a delay) print "frames", their time in frames.

#include <initializer_list>
#include <string>
#include <utility>

namespace ddl::bench {

// Runs of the benchmark `host` (its name without arguments: "BM_KeyScan_Host",
// "press/#BUTTON14") against the runs of `baseline` with the same arguments. Returns true, so
// that a file can pair its benchmarks in a static initialiser.
bool compareWithBaselines(std::initializer_list<std::pair<const char*, const char*>> hostAndBaseline);

constexpr double frameSeconds = 0.016;
bool measureInFrames(std::initializer_list<const char*> benchmarks);

// The body of main: reads the benchmark flags, runs the benchmarks with the counters above, and
// returns the exit status.
int runBenchmarks(int argc, char** argv);

} // namespace ddl::bench
