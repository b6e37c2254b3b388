// The pool of a batch, its table of results and the `granul batch` command.
#include "batch/batch_tool.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>

#include "batch/folder_claim.h"
#include "cli/commands.h"
#include "formats/text.h"
#include "platform/errors.h"
#include "platform/interrupt.h"
#include "platform/memory_reuse.h"
#include "platform/output_guard.h"
#include "platform/progress_lines.h"
#include "platform/thread_pool.h"
#include "platform/tool_status.h"
#include "platform/whole_file.h"
#include "results/csv_field.h"
#include "results/number_text.h"
#include "results/results_text.h"
#include "results/run_summary.h"
#include "sizestrain/survey.h"

namespace granul {

namespace {

constexpr const char* CONSOLE_FILE = "console.txt";  // a run's console lines, in its folder
// Shared by the two refusals in claimed_here. batch_status has no test for this text, so such a
// row leaves the exit status as it is, while batch_summary counts it as failed.
constexpr const char* CLAIMED = "claimed by another batch";

// The words are more than display text: batch_status and batch_summary compare rows against them,
// so a word changed here must change there too. FAULT leaves the switch for the last return, which
// also answers for a value outside the listed kinds.
const char* status_text(RunOutcome::Kind kind) {
  switch (kind) {
    case RunOutcome::COMPLETED:
      return "completed";
    case RunOutcome::STOPPED:
      return "stopped";
    case RunOutcome::INPUT_ERROR:
      return "input error";
    case RunOutcome::WRITE_ERROR:
      return "write error";
    case RunOutcome::INTERRUPTED:
      return "interrupted";
    case RunOutcome::FAULT:
      break;
  }
  return "fault";
}

// The figures the run's size-and-strain phases left in its results record.
RunFigures figures_of(const RunResults& results) {
  RunFigures f;
  for (const CaseResult& c : results.cases) {
    // K counts from 1 and the arrays from 0: K = 9 lands in D[8]. A number outside 1 to CASES is
    // passed over, since it would index past the fixed arrays.
    if (c.K < 1 || c.K > CASES) continue;
    f.D[c.K - 1] = c.D;
    f.epsilon[c.K - 1] = c.EPS;
  }
  for (const SubsetResult& s : results.subsets) {
    if (s.ISET < 1 || s.ISET > SUBSETS) continue;
    for (const std::string& label : s.members) {
      // A reference into the figures, so the names gather in place: two labels give "a; b". If two
      // results carry the same ISET, their names are joined, while size and strain keep the last
      // one.
      std::string& names = f.members[s.ISET - 1];
      names += (names.empty() ? "" : "; ") + reflection_id(label);
    }
    f.effective_size[s.ISET - 1] = s.DSIZE;
    f.average_strain[s.ISET - 1] = s.average_strain;
  }
  return f;
}

// Whether the run may write its folder: claimed by this batch, and not written meanwhile by
// another (whose outputs would now stand there, which the list's check did not find).
bool claimed_here(BatchRow& row, const FolderClaim& claim) {
  // The claim is looked at first; only a held claim leads to the second check_request. That check
  // repeats the one made when the list was read, because files may have appeared in the folder
  // since then.
  const RunRequest& r = row.line.request;
  if (claim.state() == FolderClaim::FAILED) {
    row.status = "write error";
    row.message = claim.error();
  } else if (claim.state() == FolderClaim::TAKEN) {
    row.status = CLAIMED;
    row.message = "another granul batch is writing " + r.output_dir + "; the run is left to it";
  } else if (const std::string fault = check_request(r); !fault.empty()) {
    row.status = CLAIMED;
    row.message = "another granul batch has written " + r.output_dir + " meanwhile: " + fault;
  } else {
    return true;
  }
  return false;
}

// One run in a state of its own; its console goes to a file in its output folder.
void run_line(BatchRow& row, int threads) {
  const auto t0 = std::chrono::steady_clock::now();
  // A line refused by the list check ends here, before any claim on a folder. The early returns
  // leave seconds at 0.
  if (!row.line.fault.empty()) {
    row.status = "input error";
    row.message = row.line.fault;
    return;
  }
  // Asked at the start of each run, so after a signal the lines still waiting become "interrupted"
  // rows without touching their folders.
  if (const int signal = interrupt_signal(); signal != 0) {
    row.status = status_text(RunOutcome::INTERRUPTED);
    row.message = std::string("not run: the batch was interrupted by ") + signal_name(signal);
    return;
  }
  const RunRequest& r = row.line.request;
  // A local that stays in scope to the end of the function, so it spans the console file, the run
  // and the reading of its results.
  const FolderClaim claim(r.output_dir);
  if (!claimed_here(row, claim)) return;
  // Taking an error code keeps these file calls from throwing; a console file that does not exist
  // yet is the ordinary case. symlink_status looks at the link itself, where status would follow
  // it to the target.
  std::error_code ec;
  const std::filesystem::path console_path = std::filesystem::path(r.output_dir) / CONSOLE_FILE;
  // A link in the console file's place goes first, so that its target is never written.
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(console_path, ec)))
    std::filesystem::remove(console_path, ec);
  // Opening empties an earlier console file, so it must come after claimed_here has agreed.
  std::ofstream console(console_path);
  // An empty input: a question put to the console meets end of input at once instead of waiting on
  // a terminal that several runs would share. Both streams are declared before the run state built
  // on them, and so are destroyed after it.
  std::istringstream no_answers;
  auto rs = std::make_unique<RunState>(no_answers, console);
  rs->threads = threads;
  const RunOutcome outcome = run_request(r, *rs);
  // Figures and warnings are taken whatever the outcome, so a run that stopped halfway still shows
  // what it had computed. The headline is kept for completed runs.
  row.figures = figures_of(rs->results);
  row.warnings = warning_lines(*rs);
  if (outcome.kind == RunOutcome::COMPLETED) row.headline = headline_lines(rs->results);
  row.status = status_text(outcome.kind);
  row.message = trim(outcome.text);
  // A file error is added to the run's own text, not put in its place; the "; " appears only when
  // there is text before it.
  if (!outcome.file_error.empty()) {
    row.message += (row.message.empty() ? "" : "; ") + outcome.file_error;
  }
  if (outcome.kind == RunOutcome::INPUT_ERROR || outcome.kind == RunOutcome::FAULT) {
    row.message = "line " + std::to_string(row.line.number) + ": " + row.message;
  }
  row.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Turns an exception from one run into a "fault" row so that the other runs go on. What run_line
// had already stored in the row stays, but seconds is set by its last statement and is therefore
// still 0.
void run_guarded(BatchRow& row, int threads) {
  try {
    run_line(row, threads);
  } catch (const std::exception& e) {
    row.status = "fault";
    row.message = "line " + std::to_string(row.line.number) + ": " + e.what();
  }
}

// The shortest decimal of the float, as in the run's own results files; empty when not finite.
std::string csv_number(const std::optional<float>& v) {
  if (!v || !std::isfinite(*v)) return "";  // not computed, or no value (null in NAME.json)
  char text[NUMBER_TEXT_ROOM];
  return {text, number_text(*v, text)};
}

// A case's title as a word of a column name: " SEC MOM  .. CAUCHY-GAUSS" gives
// "sec_mom_cauchy_gauss".
std::string method_word(std::string_view title) {
  std::string word;
  bool gap = false;
  for (const char c : title) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      // A separator only marks a gap, and only once the word has begun; the underscore is written
      // when the next letter or digit comes. So leading and trailing separators leave nothing, and
      // a run such as "  .. " gives one underscore.
      gap = !word.empty();
      continue;
    }
    if (gap) word += '_';
    gap = false;
    word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return word;
}

// The column order here must match the order in which batch_csv adds its fields: 9 fixed columns,
// 2 for each of 9 cases and 3 for each of 10 subsets, 57 in all.
std::string batch_heading() {
  std::string heading =
      "line,reference,broadened,instructions,output_folder,status,message,warnings,seconds";
  for (int c = 1; c <= CASES; ++c) {
    const std::string name = "case" + std::to_string(c) + "_" + method_word(case_title(c));
    heading += "," + name + "_size_angstrom," + name + "_epsilon";
  }
  for (int s = 1; s <= SUBSETS; ++s) {
    const std::string name = "subset" + std::to_string(s);
    heading +=
        "," + name + "_members," + name + "_effective_size_angstrom," + name + "_average_strain";
  }
  return heading;
}

// The batch's progress on standard error: a bar on a terminal, else a line now and then.
class BatchProgress {
 public:
  explicit BatchProgress(int total)
      : total_(total),
        terminal_(::isatty(STDERR_FILENO) == 1),
        lines_(std::cerr, "granul batch", "runs done", total) {}
  void operator()(int done) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!terminal_) return lines_(done);
    constexpr int WIDTH = 40;
    // With 3 of 10 runs done, 3 * 40 / 10 = 12 marks and 28 blanks. A total of 0 counts as a full
    // bar, which avoids the division by zero.
    const int filled = total_ == 0 ? WIDTH : done * WIDTH / total_;
    // The carriage return draws each bar over the last one; the line is ended only when done
    // reaches the total.
    std::cerr << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
              << std::string(static_cast<std::size_t>(WIDTH - filled), ' ') << "] " << done << "/"
              << total_ << (done == total_ ? "\n" : "") << std::flush;
  }

 private:
  int total_;
  bool terminal_;
  ProgressLines lines_;
  std::mutex mutex_;
};

// Every file the batch reads: the list and each line's pattern and instruction files.
std::vector<std::filesystem::path> batch_inputs(const std::string& list,
                                                const std::vector<BatchLine>& lines) {
  std::vector<std::filesystem::path> inputs{list};
  for (const BatchLine& b : lines) {
    for (std::filesystem::path& p : request_inputs(b.request)) inputs.push_back(std::move(p));
  }
  return inputs;
}

// The worst ending among the rows: a fault 3, a failed write 4, bad input 2.
int batch_status(const std::vector<BatchRow>& rows) {
  // Two passes, because the codes are not in order of gravity: a fault (3) outranks a failed write
  // (4), so a maximum alone would pick the wrong one. With one row of each, the first pass gives 4
  // and the second sets 3.
  int status = 0;
  for (const BatchRow& row : rows) {
    if (row.status == "input error") status = std::max(status, 2);
    if (row.status == "write error") status = std::max(status, STATUS_WRITE_ERROR);
  }
  for (const BatchRow& row : rows) {
    if (row.status == "fault") status = 3;
  }
  return status;
}

}  // namespace

std::vector<BatchRow> run_batch(const std::vector<BatchLine>& lines, int jobs,
                                const std::function<void(int)>& progress) {
  // Sized before the pool starts: each task writes only the row of its own index, so the rows need
  // no lock and stay in list order however the runs finish.
  std::vector<BatchRow> rows(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) rows[i].line = lines[i];
  keep_freed_memory();
  std::atomic<int> done{0};
  std::mutex progress_mutex;
  // A run's direct method takes what the pool has free beside the other runs (threads 0).
  process_pool().run(
      static_cast<int>(rows.size()), jobs,
      [&](int i) {
        run_guarded(rows[static_cast<std::size_t>(i)], 0);
        const int finished = ++done;
        if (progress) {
          // Calls to progress are made one at a time, so the callback need not guard itself
          // against other runs.
          std::lock_guard<std::mutex> lock(progress_mutex);
          progress(finished);
        }
      },
      ThreadPool::Shares::ONE_AT_A_TIME);
  return rows;
}

std::vector<std::string> batch_csv(const std::vector<BatchRow>& rows) {
  std::vector<std::string> out{batch_heading()};
  for (const BatchRow& row : rows) {
    const RunRequest& r = row.line.request;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", row.seconds);
    std::string line = std::to_string(row.line.number);
    // The comma goes before the field, so an empty field still holds its place and later columns
    // do not shift. The line number starts the text without one.
    const auto add = [&line](const std::string& field) {
      line += ',';
      line += field;
    };
    std::string warnings;  // the run's warnings, one after another
    for (const std::string& w : row.warnings) {
      if (!warnings.empty()) warnings += " | ";
      warnings += w;
    }
    // Pointers, so that the strings are not copied; their order is that of the heading, from
    // reference to warnings.
    for (const std::string* f : std::initializer_list<const std::string*>{
             &r.reference, &r.broadened, &r.instructions, &r.output_dir, &row.status, &row.message,
             &warnings}) {
      add(csv_field(*f));
    }
    add(seconds);
    for (int c = 0; c < CASES; ++c) {
      add(csv_number(row.figures.D[c]));
      add(csv_number(row.figures.epsilon[c]));
    }
    for (int s = 0; s < SUBSETS; ++s) {
      add(csv_field(row.figures.members[s]));
      add(csv_number(row.figures.effective_size[s]));
      add(csv_number(row.figures.average_strain[s]));
    }
    out.push_back(line);
  }
  return out;
}

std::vector<std::string> batch_summary(const std::vector<BatchRow>& rows, const std::string& csv) {
  std::vector<std::string> out;
  int completed = 0, stopped = 0;
  for (const BatchRow& row : rows) {
    completed += row.status == "completed" ? 1 : 0;
    stopped += row.status == "stopped" ? 1 : 0;
    std::string line = "line " + std::to_string(row.line.number) + " (" +
                       row.line.request.output_dir + "): " + row.status;
    for (const std::string& h : row.headline) line += "; " + h;
    if (!row.warnings.empty()) {
      line += "; " + std::to_string(row.warnings.size()) +
              (row.warnings.size() == 1 ? " warning" : " warnings");
    }
    out.push_back(line);
  }
  // Whatever is neither completed nor stopped: 10 rows with 6 completed and 1 stopped give 3
  // failed, among them interrupted and claimed lines.
  const int failed = static_cast<int>(rows.size()) - completed - stopped;
  out.push_back("batch: " + std::to_string(completed) + " completed, " + std::to_string(stopped) +
                " stopped, " + std::to_string(failed) + " failed; the table is " + csv);
  return out;
}

void add_batch_command(CLI::App& app, int& status) {
  struct Options {
    std::string list;
    int jobs = usable_cpus();
    std::string csv = "batch.csv";
    bool force = false;
  };
  // The callback runs after this function has returned, so it shares ownership of the options.
  // status is captured by reference and must outlive the parsing of the command line.
  auto o = std::make_shared<Options>();
  CLI::App* batch = app.add_subcommand(
      "batch",
      "Runs the analyses of a list side by side, each in its own output folder, and writes\n"
      "one table of their results. A list line is \"reference, broadened, instructions[,\n"
      "output folder]\" (CSV, or fields separated by blanks); relative paths are taken from\n"
      "the list's folder.");
  batch->add_option("LIST", o->list, "the list of runs")->required();
  batch
      ->add_option("--jobs", o->jobs,
                   "runs at the same time (default: the CPUs this process may use)")
      ->check(CLI::PositiveNumber);
  batch->add_option("--csv", o->csv, "the table of results (default: batch.csv)");
  batch->add_flag("--force", o->force, "overwrite existing output files");
  batch->callback([o, &status] {
    std::vector<BatchLine> lines;
    try {
      lines = read_batch_list(o->list, o->force);
    } catch (const std::exception& e) {
      status = tool_failure(std::cerr, "batch", e.what(), STATUS_INPUT_ERROR);
      return;
    }
    // Two lines with one output folder stop the whole batch, unlike a faulty line, which costs
    // only its own run.
    if (const std::string shared = shared_output_folders(lines); !shared.empty()) {
      std::cerr << "granul batch: " << o->list << ": " << shared << "; nothing was run\n";
      status = 2;
      return;
    }
    // Reported early but not fatal: run_line turns each of these into an "input error" row of the
    // table.
    for (const BatchLine& b : lines) {
      if (!b.fault.empty()) std::cerr << "granul batch: " << o->list << " " << b.fault << "\n";
    }
    // Asked before the runs, so that a table that may not be written is refused before any time is
    // spent. The list and the runs' inputs are passed along with it.
    if (const std::string refused =
            output_refusal({o->csv}, batch_inputs(o->list, lines), o->force);
        !refused.empty()) {
      std::cerr << "granul batch: " << refused << "; nothing was run\n";
      status = STATUS_REFUSED;
      return;
    }
    const int jobs = jobs_within_cpus(o->jobs, "batch", std::cerr);
    BatchProgress bar(static_cast<int>(lines.size()));
    // Passed by reference because the bar holds a mutex and cannot be copied, as std::function
    // would require.
    const std::vector<BatchRow> rows = run_batch(lines, jobs, std::ref(bar));
    try {
      write_whole_files(std::vector<OutputFile>{{o->csv, lines_text(batch_csv(rows))}});
    } catch (const WriteError& e) {
      status = tool_failure(std::cerr, "batch", e.what(), STATUS_WRITE_ERROR);
      return;
    }
    // Looked at after the table is written, so an interrupted batch still leaves its finished
    // rows. The signal's status then takes the place of batch_status, and no summary is printed.
    if (const int signal = interrupt_signal(); signal != 0) {
      std::cerr << "granul batch: interrupted by " << signal_name(signal) << "; " << o->csv
                << " marks the runs not completed \"interrupted\"\n";
      status = interrupted_status(signal);
      return;
    }
    for (const std::string& line : batch_summary(rows, o->csv)) std::cout << line << "\n";
    status = batch_status(rows);
  });
}

}  // namespace granul
