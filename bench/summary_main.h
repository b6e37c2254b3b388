// The main of a benchmark that prints a table of its own after the runs.
#pragma once

#include <benchmark/benchmark.h>

namespace granul::bench {

inline int run_then_summarise(int argc, char** argv, void (*summary)()) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  summary();
  return 0;
}

}  // namespace granul::bench
