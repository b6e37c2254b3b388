// `granul batch`: the runs of a list side by side on a pool of threads, each in its own run
// state and output folder, and one table of their results, batch.csv.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/batch_list.h"

namespace granul {

constexpr int CASES = 9;     // integral-breadth methods
constexpr int SUBSETS = 10;  // Warren-Averbach subsets

// The headline figures of one run; a figure the run did not compute stays empty.
struct RunFigures {
  std::optional<float> D[CASES];                 // case 1-9 size parameter <D>, angstrom
  std::optional<float> epsilon[CASES];           // case 1-9 strain parameter
  std::optional<float> effective_size[SUBSETS];  // per subset, angstrom
  std::optional<float> average_strain[SUBSETS];
};

struct BatchRow {
  BatchLine line;
  // "completed", "stopped", "input error", "write error", "fault", "interrupted" (a run ended
  // by a signal, or not begun after it) or "claimed by another batch" (its folder was another
  // batch's to write)
  std::string status;
  std::string message;  // the stop text or the error message
  double seconds = 0;
  RunFigures figures;
};

// Runs every line on `jobs` threads (at least one) and returns one row per line, in list order.
// `progress` (may be empty) is called after each run with the count finished so far.
std::vector<BatchRow> run_batch(const std::vector<BatchLine>& lines, int jobs,
                                const std::function<void(int done)>& progress = {});

// The batch's last line: its runs counted as completed, stopped (a stop of the analysis) and
// failed (every other ending: bad input, a failed write, a fault, a run not run).
std::string batch_count_line(const std::vector<BatchRow>& rows);

// batch.csv: a heading line, then one line per row.
std::vector<std::string> batch_csv(const std::vector<BatchRow>& rows);

}  // namespace granul
