// The direct deconvolution of a realistic reflection pair, fast and plain side by side: the full
// cycles until they stop, with the fast version on one thread and on the threads it chooses for
// the machine and the table length.
// After the runs a table gives each version's time per deconvolution and per cycle, the ratios
// to the plain version and the projected time of a reflection that runs all 500 cycles.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include "deconv/convolution.h"
#include "deconv/direct.h"
#include "deconv/direct_pairs.h"
#include "deconv/direct_reference.h"
#include "summary_main.h"

namespace {

using namespace granul;

enum Mode { PLAIN = 0, FAST_ONE = 1, FAST_ALL = 2 };
const char* const MODE_NAME[] = {"plain", "fast, 1 thread", "fast, own choice"};

struct Timing {
  double seconds = 1e30;  // the fastest deconvolution seen
  int NCY = 0;
};
std::map<std::pair<int, int>, Timing> timings;  // (N, mode)

// A pair as the bundled example has them: the broadened line about 2.6 times the reference.
test::PairShape realistic(int N) {
  test::PairShape s;
  s.N = N;
  s.NPTS = N == 256 ? 200 : 2000;
  s.ref_fwhm = static_cast<float>(s.NPTS) / 40.0f;
  s.bro_fwhm = 2.6f * s.ref_fwhm;
  s.seed = 7;
  return s;
}

void BM_direct(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const Mode mode = static_cast<Mode>(state.range(1));
  const int threads = mode == FAST_ONE ? 1 : 0;
  for (auto _ : state) {
    state.PauseTiming();
    test::Session run;
    test::load_pair(*run.rs, realistic(N));
    auto d = std::make_unique<DirectProfiles>();
    direct_prepare(DirectContext::of(*run.rs), *d);
    CycleTrace trace;
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    if (mode == PLAIN)
      plain::direct_cycles(*run.rs, *d, trace);
    else
      direct_cycles(DirectContext::of(*run.rs), *d, &trace, threads);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Timing& t = timings[{N, mode}];
    t.seconds = std::min(t.seconds, s);
    t.NCY = trace.NCY;
    state.counters["cycles"] = trace.NCY;
  }
}

void summary() {
  std::printf("\nDirect deconvolution on %u hardware threads\n",
              std::thread::hardware_concurrency());
  std::printf("%6s %-18s %7s %6s %10s %10s %12s %9s\n", "N", "version", "threads", "cycles",
              "total ms", "ms/cycle", "500 cyc. ms", "speed-up");
  for (const auto& [key, t] : timings) {
    const auto plain = timings.find({key.first, PLAIN});
    const double per_cycle = t.seconds / t.NCY;
    const double ratio =
        plain == timings.end() ? 0.0 : (plain->second.seconds / plain->second.NCY) / per_cycle;
    const int threads = key.second == FAST_ALL ? team_size(0, key.first) : 1;
    std::printf("%6d %-18s %7d %6d %10.2f %10.4f %12.1f %8.1fx\n", key.first, MODE_NAME[key.second],
                threads, t.NCY, 1e3 * t.seconds, 1e3 * per_cycle, 5e5 * per_cycle, ratio);
  }
}

}  // namespace

BENCHMARK(BM_direct)
    ->ArgsProduct({{256, 2048}, {PLAIN, FAST_ONE, FAST_ALL}})
    ->ArgNames({"N", "mode"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

int main(int argc, char** argv) { return granul::bench::run_then_summarise(argc, argv, summary); }
