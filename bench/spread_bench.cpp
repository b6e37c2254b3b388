// 200 replicas of the bundled example (Stokes method, every plot and method switched on) through
// the whole analysis, on 1, 8 and all the machine's threads; and `granul spread` as a process,
// the run on the measured data and its files included.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "control/attach.h"
#include "control/run_state.h"
#include "spread/spread_run.h"

namespace {

namespace fs = std::filesystem;
using namespace granul;

constexpr int RUNS = 200;

// The example's files in a folder of their own, made once.
const fs::path& example_folder() {
  static const fs::path dir = [] {
    std::random_device rd;
    fs::path d = fs::temp_directory_path() / ("granul-spread-bench-" + std::to_string(rd()));
    fs::create_directories(d);
    for (const char* name : {"LAB6.IDL", "LAB6NC.IDL", "LAB6.GIN", "answers.txt"}) {
      fs::copy_file(fs::path(GRANUL_SOURCE_DIR) / "examples" / name, d / name);
    }
    return d;
  }();
  return dir;
}

struct Measured {
  MeasuredRun run;
  std::vector<Figure> figures;
};

// The run on the example's measured data, once; the replicas start from it.
const Measured& measured() {
  static const Measured m = [] {
    Measured out;
    const fs::path old = fs::current_path();
    fs::current_path(example_folder());
    std::istringstream no_answers;
    std::ostringstream console;
    RunState rs(no_answers, console);
    const NamedRun named{"LAB6", "LAB6NC", "LAB6", true};
    const RunOutcome outcome =
        run_analysis(rs, attach_keeping([&](RunState& s) { attach_named(s, named); }, out.run));
    fs::current_path(old);
    if (outcome.kind != RunOutcome::COMPLETED) throw std::runtime_error(outcome.text);
    out.figures = figures_of(rs.results);
    return out;
  }();
  return m;
}

void BM_spread_example_replicas(benchmark::State& state) {
  const Measured& m = measured();
  SpreadOptions options;
  options.runs = RUNS;
  options.threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    SpreadTable t = spread_replicas(m.run, m.figures, options);
    benchmark::DoNotOptimize(t);
  }
  state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
  state.counters["replicas"] = RUNS;
}
BENCHMARK(BM_spread_example_replicas)
    ->Arg(1)
    ->Arg(8)
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_granul_spread_process(benchmark::State& state) {
  const std::string command = "cd '" + example_folder().string() +
                              "' && '" GRANUL_EXE "' spread --runs 200 --threads " +
                              std::to_string(state.range(0)) + " < answers.txt > /dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("granul spread failed");
  }
  state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}
BENCHMARK(BM_granul_spread_process)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
