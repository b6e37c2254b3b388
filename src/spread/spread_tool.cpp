// The `granul spread` command: the run on the measured data through the dialogue, its replicas,
// and the table on standard output and in a CSV file.
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <iostream>
#include <thread>

#include "cli/commands.h"
#include "control/attach.h"
#include "platform/errors.h"
#include "platform/interrupt.h"
#include "platform/output_guard.h"
#include "platform/tool_status.h"
#include "platform/whole_file.h"
#include "results/results_json.h"
#include "spread/progress.h"
#include "spread/spread_json.h"
#include "spread/spread_run.h"

namespace granul {

namespace {

namespace fs = std::filesystem;

struct SpreadCommand {
  SpreadOptions options;
  std::string csv;     // empty: beside the outputs
  bool force = false;  // the table and the results files may be overwritten
};

// The run on the measured data; a message and status 2 (3 for a fault) when it did not
// complete or left nothing to spread, else 0.
int measured_run(RunState& rs, MeasuredRun& measured) {
  const RunOutcome outcome = run_analysis(rs, attach_keeping(INPVT, measured));
  if (outcome.kind == RunOutcome::COMPLETED && !rs.results.reflections.empty()) return 0;
  if (outcome.kind == RunOutcome::COMPLETED) {
    std::cerr << "granul spread: the run on the measured data analysed no reflection; there is "
                 "nothing to spread\n";
  } else {
    std::cerr << "granul spread: the run on the measured data ended "
              << (measured.attached ? "" : "before its analysis began ") << "with "
              << ending_of(outcome) << "; no replica was run\n";
  }
  if (outcome.kind == RunOutcome::INTERRUPTED || outcome.kind == RunOutcome::WRITE_ERROR) {
    return outcome.status;  // 128 + the signal, or 4
  }
  return outcome.kind == RunOutcome::FAULT ? 3 : 2;
}

// A seed is digits only: no sign, no blank, nothing a 64-bit word cannot hold.
std::uint64_t parse_seed(const std::string& text) {
  std::uint64_t seed = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    throw CLI::ValidationError("--seed", "'" + text +
                                             "' is not a whole number from 0 to "
                                             "18446744073709551615");
  }
  return seed;
}

// The files the spread writes once its replicas are done, refused before they are run.
std::vector<fs::path> spread_outputs(const SpreadCommand& c, const RunState& rs,
                                     const MeasuredRun& measured) {
  const std::string name = run_name(rs);
  return {c.csv.empty() ? csv_name(*measured.records) : c.csv, name + ".json", name + ".csv"};
}

// The pattern files the run read, by the names it opened them with (blanks behind them).
std::vector<fs::path> spread_inputs(const RunState& rs) {
  std::vector<fs::path> inputs;
  for (const std::string* name : {&rs.FILNAM.FNREF, &rs.FILNAM.FNBRD}) {
    inputs.emplace_back(name->substr(0, name->find_last_not_of(' ') + 1));
  }
  return inputs;
}

int refused(const std::string& why) {
  return tool_failure(std::cerr, "spread", why, STATUS_REFUSED);
}

int run_command(const SpreadCommand& c) {
  // A table named on the command line is refused before the run, the others once it has named
  // them.
  if (!c.csv.empty()) {
    if (const std::string why = output_refusal({c.csv}, {}, c.force); !why.empty())
      return refused(why);
  }
  RunState rs(std::cin, std::cout);
  rs.threads = c.options.threads;
  MeasuredRun measured;
  if (const int status = measured_run(rs, measured); status != 0) return status;
  const std::vector<fs::path> outputs = spread_outputs(c, rs, measured);
  if (const std::string why = output_refusal(outputs, spread_inputs(rs), c.force); !why.empty())
    return refused(why + "; no replica was run");
  const std::vector<Figure> figures = figures_of(rs.results);
  ReplicaProgress progress(std::cerr, c.options.runs, ::isatty(STDERR_FILENO) == 1);
  SpreadTable table;
  try {
    table = spread_replicas(measured, figures, c.options, std::ref(progress));
  } catch (const Interrupted& i) {
    std::cerr << "\ngranul spread: interrupted by " << signal_name(i.signal)
              << "; the measured run's files are complete, no table was made\n";
    return 128 + i.signal;
  }
  progress.finish(std::max(1, std::min(c.options.threads, c.options.runs)));
  table.subsets = subset_members(rs.results);
  std::cout << '\n';
  for (const std::string& line : table_lines(table)) std::cout << line << '\n';
  std::cout << std::flush;
  // The run's results for the viewer, NAME.json and NAME.csv, with the spread in the JSON.
  nlohmann::ordered_json doc = results_json(rs);
  doc["spread"] = spread_json(table);
  try {
    write_whole_files(std::vector<OutputFile>{{outputs[0], lines_text(table_csv(table))},
                                              {outputs[1], doc.dump(2) + "\n"},
                                              {outputs[2], results_csv(doc)}});
  } catch (const WriteError& e) {
    return tool_failure(std::cerr, "spread", e.what(), STATUS_WRITE_ERROR);
  }
  const std::string csv = outputs[0].string();
  std::cerr << "granul spread: the table is also in " << csv << " and " << run_name(rs)
            << ".json\n";
  return 0;
}

}  // namespace

void add_spread_command(CLI::App& app, int& status) {
  auto c = std::make_shared<SpreadCommand>();
  c->options.threads = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  CLI::App* spread = app.add_subcommand(
      "spread",
      "Gives every size and strain figure of a run its Monte-Carlo uncertainty. Takes the\n"
      "console answers (or instruction file) of a normal run on standard input, makes the run\n"
      "and its files as usual, then runs the same analysis on replicas of both pattern files\n"
      "whose counts are drawn afresh from Poisson distributions with the measured counts as\n"
      "means, and prints the measured value, mean, standard deviation and 16th and 84th\n"
      "percentiles of every figure. The replicas write nothing to disk.");
  spread->add_option("--runs", c->options.runs, "replicas (default 200)")
      ->check(CLI::Range(FEWEST_REPLICAS, MOST_REPLICAS));
  spread
      ->add_option_function<std::string>(
          "--seed", [c](const std::string& text) { c->options.seed = parse_seed(text); },
          "seed of the counting noise, a whole number from 0 to 2^64 - 1 (default 1)")
      ->type_name("UINT");
  spread
      ->add_option("--threads", c->options.threads,
                   "replicas at the same time (default: the machine's cores)")
      ->check(CLI::Range(1, 4096));
  spread->add_option("--csv", c->csv,
                     "the table as CSV (default: the outputs' base name with .spread.csv)");
  spread->add_flag("--force", c->force,
                   "overwrite the table and NAME.json and NAME.csv (the run's own files are "
                   "asked about as in the dialogue)");
  spread->callback([c, &status] { status = run_command(*c); });
}

}  // namespace granul
