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
  std::string members[SUBSETS];                  // per subset, "1 1 1; 2 2 2"
  std::optional<float> effective_size[SUBSETS];  // per subset, angstrom
  std::optional<float> average_strain[SUBSETS];
};

struct BatchRow {
  BatchLine line;
  // "completed", "stopped", "input error", "write error", "fault", "interrupted" (a run ended
  // by a signal, or not begun after it) or "claimed by another batch" (its folder was another
  // batch's to write)
  std::string status;
  std::string message;   // the stop text or the error message, without blanks at either end
  double seconds = 0;
  RunFigures figures;
  std::vector<std::string> headline;  // the run's headline lines, when it completed
  std::vector<std::string> warnings;  // every warning of the run, one line each
};

// Runs every line on `jobs` threads (at least one) and returns one row per line, in list order.
// `progress` (may be empty) is called after each run with the count finished so far.
std::vector<BatchRow> run_batch(const std::vector<BatchLine>& lines, int jobs,
                                const std::function<void(int done)>& progress = {});

// The summary printed at the end: one line per run (its status, headline figures and count of
// warnings) and one for the batch (how many completed, stopped and failed).
std::vector<std::string> batch_summary(const std::vector<BatchRow>& rows, const std::string& csv);

// batch.csv: a heading line, then one line per row. The figures' columns are named by case and
// method, or by subset, with the unit last ("case1_spanosum_cauchy_size_angstrom").
std::vector<std::string> batch_csv(const std::vector<BatchRow>& rows);

}  // namespace granul
