// Reading pattern files and a whole Stokes run of 50 reflections of 2000 points, beside `cat` of
// the same two files (1.1 MB each). The process timings (cat, granul run) include starting the
// program, so they compare as a user sees them; the in-process ones show where the time goes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "control/run_state.h"
#include "pattern/directory.h"
#include "pattern/pattern_file.h"
#include "pattern/scan_readers.h"
#include "run/run_tool.h"
#include "support/synthetic_pattern.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace granul;

// The synthetic pair of 50 x 2000 points in a folder of its own, made once.
const fs::path& data_folder() {
  static const fs::path dir = [] {
    std::random_device rd;
    fs::path d = fs::temp_directory_path() / ("granul-bench-" + std::to_string(rd()));
    fs::create_directories(d);
    test::write_synthetic_run(d, test::SyntheticPair{});
    return d;
  }();
  return dir;
}

// Runs a program to its end, standard output to /dev/null; returns the CPU time it took (user
// and system, in ms), which other work on a shared machine disturbs less than the wall time.
double run_program(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + args[0]);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
  const auto ms = [](const timeval& t) {
    return 1e3 * static_cast<double>(t.tv_sec) + 1e-3 * static_cast<double>(t.tv_usec);
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The program's CPU time per run beside the wall time.
void count_cpu(benchmark::State& state, double total_ms) {
  state.counters["process_cpu_ms"] =
      benchmark::Counter(total_ms / static_cast<double>(state.iterations()));
}

void BM_cat_both_files(benchmark::State& state) {
  const fs::path& d = data_folder();
  double cpu = 0;
  for (auto _ : state) {
    cpu += run_program({"/bin/cat", (d / "REF.IDL").string(), (d / "BRO.IDL").string()});
  }
  count_cpu(state, cpu);
}
BENCHMARK(BM_cat_both_files)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_granul_run_stokes_50x2000(benchmark::State& state) {
  const fs::path& d = data_folder();
  double cpu = 0;
  for (auto _ : state) {
    cpu += run_program({GRANUL_EXE, "run", "--reference", (d / "REF").string(), "--broadened",
                        (d / "BRO").string(), "--instructions", (d / "STOKES").string(), "--force",
                        "--output-dir", (d / "out").string()});
  }
  count_cpu(state, cpu);
}
BENCHMARK(BM_granul_run_stokes_50x2000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same run in this process: no program start, no dynamic linking.
void BM_stokes_run_in_process_50x2000(benchmark::State& state) {
  const fs::path& d = data_folder();
  RunRequest request{(d / "REF").string(), (d / "BRO").string(), (d / "STOKES").string(),
                     (d / "out").string(), true};
  for (auto _ : state) {
    std::istringstream no_answers;
    std::ostringstream console;
    auto rs = std::make_unique<RunState>(no_answers, console);
    if (run_request(request, *rs).kind != RunOutcome::COMPLETED) state.SkipWithError("run failed");
  }
}
BENCHMARK(BM_stokes_run_in_process_50x2000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both pattern files opened, their headers scanned into the directory and every pair of scans
// read as count rates: the reading of a run without its analysis.
void BM_pattern_reading_50x2000(benchmark::State& state) {
  const fs::path& d = data_folder();
  for (auto _ : state) {
    std::istringstream no_answers;
    std::ostringstream console;
    auto rs = std::make_unique<RunState>(no_answers, console);
    set_start_values(*rs);
    rs->IO.LUREP = 6;
    rs->units.open_memory(6, "R.GPN");
    rs->units.set_folder(d.string());
    for (const char* n : {"REF.IDL", "BRO.IDL"}) {
      const int unit = n[0] == 'R' ? 10 : 11;
      if (rs->units.open(unit, n, OpenMode::Old) != 0) state.SkipWithError("cannot open");
      rs->FILE.LUPAT = unit;
      AUTOLU(PatternFileContext::of(*rs));
    }
    DETDS(DirectoryContext::of(*rs));
    for (int r = 1; r <= rs->INPT.NREFS; ++r) {
      QUANRD(ScanContext::of(*rs));
      QUANRE(ScanContext::of(*rs));
    }
    benchmark::DoNotOptimize(rs->RECRD9.BROY(1000));
  }
}
BENCHMARK(BM_pattern_reading_50x2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::AddCustomContext("cores", std::to_string(std::thread::hardware_concurrency()));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(data_folder(), ec);
  return 0;
}
