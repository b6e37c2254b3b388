// `granul spread`: the run on the measured data, then the same analysis on many replicas of
// both pattern files side by side on a pool of threads, each in its own run state with its
// files in memory, and the spread of every figure over them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control/driver.h"
#include "spread/replica_patterns.h"
#include "spread/run_records.h"
#include "spread/spread_table.h"

namespace granul {

constexpr int FEWEST_REPLICAS = 2;
constexpr int MOST_REPLICAS = 100000;

struct SpreadOptions {
  int runs = 200;
  std::uint64_t seed = 1;
  int threads = 1;  // replicas at the same time
};

// The run on the measured data as it stood once attached: what its replicas start from.
struct MeasuredRun {
  bool attached = false;
  std::unique_ptr<RunRecords> records;
  CountedPattern reference, broadened;
  std::vector<std::pair<int, std::string>> outputs;  // unit and name of each output file
};

// How a run ended, in words: empty for a completed run.
std::string ending_of(const RunOutcome& outcome);

// Attaches through `attach` (INPVT for the dialogue) and keeps what the replicas need.
std::function<void(RunState&)> attach_keeping(const std::function<void(RunState&)>& attach,
                                              MeasuredRun& measured);

// One replica, its files in memory: the value of every figure of `measured` (NaN where the
// replica lacks it), and in `ending` how it ended when it did not complete.
std::vector<double> replica_figures(const MeasuredRun& run, const std::vector<Figure>& measured,
                                    std::uint64_t seed, int replica, std::string& ending);

// The replicas 1..runs on `threads` threads; `progress` (may be empty) is called after each
// with the count done so far. The table is the same for any number of threads.
SpreadTable spread_replicas(const MeasuredRun& run, const std::vector<Figure>& measured,
                            const SpreadOptions& options,
                            const std::function<void(int done)>& progress = {});

// The figures' subsets, "1:   1   0   0   2   0   0", for the line under the table.
std::vector<std::string> subset_members(const RunResults& results);

// The CSV beside the outputs: the outputs' base name with ".spread.csv".
std::string csv_name(const RunRecords& records);

}  // namespace granul
