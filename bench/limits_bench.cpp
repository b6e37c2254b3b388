// A run at the table limits: 50 reflections of 2000 points each (Fourier tables of 2048),
// deconvoluted by the direct method, each reflection cycling to its own stop (500 cycles at the
// most). The real binary is run as a child so that its own peak memory is measured, and the
// same run inside this process on one thread and on the threads it chooses.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <sstream>

#include "control/driver.h"
#include "control/run_state.h"
#include "support/big_pair.h"
#include "support/e2e.h"

namespace {

using namespace granul;
using namespace granul::test;

const std::vector<std::string> ANSWERS = {"BIGR", "BIGB", "Y", "Y", "BIG"};

// The inputs, written once for all the benchmarks.
const RunFolder& folder() {
  static const auto dir = [] {
    auto d = std::make_unique<RunFolder>();
    const BigPair pair = big_pair(50, 2000);
    d->write("BIGR.IDL", pair.reference);
    d->write("BIGB.IDL", pair.broadened);
    d->write("BIG.GIN", direct_instructions());
    d->write("answers.in", ANSWERS);
    return d;
  }();
  return *dir;
}

int cycles_in(const std::string& console) {
  int n = 0;
  for (std::size_t at = 0; (at = console.find("cycle ", at)) != std::string::npos; ++at) ++n;
  return n;
}

void BM_FiftyReflectionsOf2000Points_Binary(benchmark::State& state) {
  const RunFolder& dir = folder();
  long peak_kib = 0;
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.path().c_str()) != 0) _exit(120);
      const int in = open("answers.in", O_RDONLY);
      const int out = open("/dev/null", O_WRONLY);
      dup2(in, 0);
      dup2(out, 1);
      dup2(out, 2);
      execl(GRANUL_EXE, GRANUL_EXE, static_cast<char*>(nullptr));
      _exit(121);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("granul failed");
    peak_kib = std::max(peak_kib, usage.ru_maxrss);
  }
  state.counters["peak_MiB"] = static_cast<double>(peak_kib) / 1024.0;
}
BENCHMARK(BM_FiftyReflectionsOf2000Points_Binary)
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_FiftyReflectionsOf2000Points_InProcess(benchmark::State& state) {
  const RunFolder& dir = folder();
  int cycles = 0;
  for (auto _ : state) {
    WorkingFolder here(dir.path());
    std::string answers;
    for (const std::string& a : ANSWERS) answers += a + "\n";
    std::istringstream in(answers);
    std::ostringstream out;
    auto rs = std::make_unique<RunState>(in, out);
    rs->threads = static_cast<int>(state.range(0));
    if (run_granul(*rs) != 0) state.SkipWithError("run failed");
    cycles = cycles_in(out.str());
  }
  state.counters["cycles"] = cycles;
  state.counters["s_per_cycle"] =
      benchmark::Counter(static_cast<double>(cycles) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// 0: the threads the method chooses for the machine.
BENCHMARK(BM_FiftyReflectionsOf2000Points_InProcess)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
