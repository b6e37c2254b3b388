// How the program uses the cores it may run on, measured on whole processes where the process is
// the point (their CPU time from getrusage):
//  - the direct method on 50 reflections of 2000 points, on 1 CPU, 4 CPUs and every usable one
//    (the CPUs chosen with taskset), CPU time beside wall time, and on every CPU while busy
//    loops in other processes keep each of them busy;
//  - `granul batch` of 200 copies of the bundled example at 1, 8 and 15 jobs;
//  - `granul spread`: the time per replica at 200, 2000 and 20000 replicas on one thread, and
//    2000 replicas on 15 threads (the measured run and the files included: some milliseconds).
// After the runs a table gives the ratios the figures are judged by. GRANUL_BENCH_EXE names
// another granul binary to measure in place of the one built beside this benchmark.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <thread>

#include "platform/thread_pool.h"
#include "summary_main.h"
#include "support/big_pair.h"

namespace {

namespace fs = std::filesystem;
using namespace granul;

struct Cost {
  double wall = 1e30, cpu = 1e30;  // the fastest seen, in seconds
};
std::map<std::string, Cost> costs;  // by benchmark and argument

void keep_fastest(const std::string& key, double wall, double cpu) {
  Cost& c = costs[key];
  if (wall < c.wall) c = {wall, cpu};
}

std::string exe() {
  const char* other = std::getenv("GRANUL_BENCH_EXE");
  return other != nullptr && *other != '\0' ? other : GRANUL_EXE;
}

std::vector<fs::path> made_folders;  // removed after the runs

fs::path fresh_folder(const std::string& what) {
  std::random_device rd;
  fs::path d = fs::temp_directory_path() / ("granul-" + what + "-bench-" + std::to_string(rd()));
  fs::create_directories(d);
  made_folders.push_back(d);
  return d;
}

void write_lines(const fs::path& path, const std::vector<std::string>& lines) {
  std::ofstream out(path);
  for (const std::string& l : lines) out << l << '\n';
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * t.tv_usec; }

double children_cpu() {
  rusage r{};
  getrusage(RUSAGE_CHILDREN, &r);
  return seconds(r.ru_utime) + seconds(r.ru_stime);
}

// Runs a shell command; its wall time and the CPU time of the processes it waited for.
std::pair<double, double> timed(const std::string& command) {
  const double cpu0 = children_cpu();
  const auto t0 = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return {wall, children_cpu() - cpu0};
}

// The CPUs 0..n-1 for taskset, or nothing for every usable CPU.
std::string on_cpus(int n) {
  return n >= usable_cpus() ? "" : "taskset -c 0-" + std::to_string(n - 1) + " ";
}

const fs::path& big_folder() {
  static const fs::path dir = [] {
    const fs::path d = fresh_folder("direct");
    const test::BigPair pair = test::big_pair(50, 2000, 11);
    write_lines(d / "BIGR.IDL", pair.reference);
    write_lines(d / "BIGB.IDL", pair.broadened);
    write_lines(d / "BIG.GIN", test::direct_instructions());
    write_lines(d / "answers.in", {"BIGR", "BIGB", "Y", "Y", "BIG"});
    return d;
  }();
  return dir;
}

void BM_direct_50x2000(benchmark::State& state) {
  const int cpus = static_cast<int>(state.range(0));
  const std::string command = "cd '" + big_folder().string() + "' && " + on_cpus(cpus) + "'" +
                              exe() + "' < answers.in > /dev/null 2>&1";
  for (auto _ : state) {
    const auto [wall, cpu] = timed(command);
    keep_fastest("direct " + std::to_string(cpus), wall, cpu);
    state.counters["cpu_s"] = cpu;
  }
}

// Busy loops, one per usable CPU, in child processes for as long as the object lives: the
// "another process keeps every core busy" case.
class BusyCores {
 public:
  BusyCores() {
    for (int k = 0; k < usable_cpus(); ++k) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        volatile unsigned long spin = 0;
        while (true) spin = spin + 1;
      }
      if (pid > 0) children_.push_back(pid);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // every loop under way
  }
  ~BusyCores() {
    for (const pid_t pid : children_) ::kill(pid, SIGKILL);
    for (const pid_t pid : children_) ::waitpid(pid, nullptr, 0);
  }
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;

 private:
  std::vector<pid_t> children_;
};

void BM_direct_50x2000_busy_cores(benchmark::State& state) {
  const std::string command =
      "cd '" + big_folder().string() + "' && '" + exe() + "' < answers.in > /dev/null 2>&1";
  const BusyCores busy;
  for (auto _ : state) {
    const auto [wall, cpu] = timed(command);
    keep_fastest("direct busy", wall, cpu);
    state.counters["cpu_s"] = cpu;
  }
}

const fs::path& example_folder() {
  static const fs::path dir = [] {
    const fs::path d = fresh_folder("scaling");
    for (const char* name : {"LAB6.IDL", "LAB6NC.IDL", "LAB6.GIN", "answers.txt"}) {
      fs::copy_file(fs::path(GRANUL_SOURCE_DIR) / "examples" / name, d / name);
    }
    std::vector<std::string> list;
    for (int k = 1; k <= 200; ++k) list.push_back("LAB6, LAB6NC, LAB6, out" + std::to_string(k));
    write_lines(d / "list.csv", list);
    return d;
  }();
  return dir;
}

void BM_batch_200(benchmark::State& state) {
  const int jobs = static_cast<int>(state.range(0));
  const std::string command = "cd '" + example_folder().string() + "' && '" + exe() +
                              "' batch list.csv --force --jobs " + std::to_string(jobs) +
                              " > /dev/null 2>&1";
  for (auto _ : state) {
    const auto [wall, cpu] = timed(command);
    keep_fastest("batch " + std::to_string(jobs), wall, cpu);
    state.counters["cpu_s"] = cpu;
  }
}

void BM_spread(benchmark::State& state) {
  const int runs = static_cast<int>(state.range(0)), threads = static_cast<int>(state.range(1));
  const std::string command = "cd '" + example_folder().string() + "' && '" + exe() +
                              "' spread --force --runs " + std::to_string(runs) + " --threads " +
                              std::to_string(threads) + " < answers.txt > /dev/null 2>&1";
  for (auto _ : state) {
    const auto [wall, cpu] = timed(command);
    keep_fastest("spread " + std::to_string(runs) + " " + std::to_string(threads), wall, cpu);
    state.counters["ms_per_replica"] = 1e3 * wall / runs;
  }
}

double wall_of(const std::string& key) {
  const auto it = costs.find(key);
  return it == costs.end() ? 0.0 : it->second.wall;
}

void summary() {
  for (const fs::path& d : made_folders) {
    std::error_code ec;
    fs::remove_all(d, ec);
  }
  std::printf("\n%d usable CPUs\n", usable_cpus());
  for (const auto& [key, c] : costs) {
    std::printf("%-16s wall %8.3f s  cpu %8.3f s\n", key.c_str(), c.wall, c.cpu);
  }
  const auto direct = [](int n) { return costs.count("direct " + std::to_string(n)) != 0; };
  if (direct(1) && direct(usable_cpus())) {
    std::printf("direct: CPU on every CPU / CPU on one: %.2f\n",
                costs["direct " + std::to_string(usable_cpus())].cpu / costs["direct 1"].cpu);
  }
  if (direct(1) && costs.count("direct busy") != 0) {
    std::printf("direct: wall with every core busy / wall on one quiet CPU: %.2f\n",
                costs["direct busy"].wall / costs["direct 1"].wall);
  }
  const double batch1 = wall_of("batch 1");
  for (const int jobs : {8, 15}) {
    const double t = wall_of("batch " + std::to_string(jobs));
    if (batch1 > 0 && t > 0)
      std::printf("batch: efficiency at %d jobs %.0f %%\n", jobs, 100.0 * batch1 / (jobs * t));
  }
  for (const int runs : {200, 2000, 20000}) {
    const double t = wall_of("spread " + std::to_string(runs) + " 1");
    if (t > 0)
      std::printf("spread: %d replicas on one thread, %.3f ms each\n", runs, 1e3 * t / runs);
  }
  const double s1 = wall_of("spread 2000 1"), s15 = wall_of("spread 2000 15");
  if (s1 > 0 && s15 > 0)
    std::printf("spread: efficiency at 15 threads %.0f %%\n", 100.0 * s1 / (15 * s15));
}

}  // namespace

BENCHMARK(BM_direct_50x2000)
    ->Arg(1)
    ->Arg(4)
    ->Arg(usable_cpus())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_direct_50x2000_busy_cores)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_batch_200)
    ->Arg(1)
    ->Arg(8)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_spread)
    ->Args({200, 1})
    ->Args({2000, 1})
    ->Args({20000, 1})
    ->Args({2000, 15})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

int main(int argc, char** argv) { return granul::bench::run_then_summarise(argc, argv, summary); }
