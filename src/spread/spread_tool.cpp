// The `granul spread` command: the run on the measured data through the dialogue, its replicas,
// and the table on standard output and in a CSV file.
#include "spread/spread_tool.h"

#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <iostream>

#include "cli/commands.h"
#include "control/attach.h"
#include "platform/errors.h"
#include "platform/interrupt.h"
#include "platform/output_guard.h"
#include "platform/thread_pool.h"
#include "platform/tool_status.h"
#include "platform/whole_file.h"
#include "results/resolution.h"
#include "results/results_json.h"
#include "results/run_identity.h"
#include "results/run_summary.h"
#include "run/run_tool.h"
#include "spread/progress.h"
#include "spread/spread_json.h"
#include "spread/spread_run.h"

namespace granul {

namespace {

namespace fs = std::filesystem;

// The run on the measured data; a message and status 2 (3 for a fault) when it did not
// complete or left nothing to spread, else 0.
int measured_run(RunState& rs, const std::function<void(RunState&)>& attach, MeasuredRun& measured,
                 std::ostream& err) {
  const RunOutcome outcome = run_analysis(rs, attach_keeping(attach, measured));
  if (outcome.kind == RunOutcome::COMPLETED && !rs.results.reflections.empty()) return 0;
  if (outcome.kind == RunOutcome::COMPLETED) {
    err << "granul spread: the run on the measured data analysed no reflection; there is "
           "nothing to spread\n";
  } else {
    err << "granul spread: the run on the measured data ended "
        << (measured.attached ? "" : "before its analysis began ") << "with " << ending_of(outcome)
        << "; no replica was run\n";
  }
  if (outcome.kind == RunOutcome::INTERRUPTED || outcome.kind == RunOutcome::WRITE_ERROR) {
    return outcome.status;  // 128 + the signal, or 4
  }
  return outcome.kind == RunOutcome::FAULT ? 3 : 2;
}

// A seed is digits only: no sign, no blank, nothing a 64-bit word cannot hold.
std::uint64_t parse_seed(const std::string& text) {
  std::uint64_t seed = 0;
  // from_chars takes no leading blank and no plus sign, and no minus sign for an unsigned type. It
  // stops at the first character that is no digit, so "12x" converts to 12 with end on the "x".
  // Only the comparison of end with the end of the text rejects that. A number too large for 64
  // bits comes back as an error in ec.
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
  const fs::path folder = rs.units.folder();  // beside the run's own outputs
  const std::string name = run_name(rs);
  return {c.csv.empty() ? folder / csv_name(*measured.records) : fs::path(c.csv),
          folder / (name + ".json"), folder / (name + ".csv")};
}

// The pattern files the run read, by the names it opened them with (blanks behind them).
std::vector<fs::path> spread_inputs(const SpreadCommand& c, const RunState& rs) {
  if (c.named()) return request_inputs(c.request);
  std::vector<fs::path> inputs;
  for (const std::string* name : {&rs.FILNAM.FNREF, &rs.FILNAM.FNBRD}) {
    inputs.emplace_back(name->substr(0, name->find_last_not_of(' ') + 1));
  }
  return inputs;
}

// The pattern files the measured run read, and their digest, for the viewer to tell these
// results from an earlier run's.
void identify_inputs(RunState& rs, const std::vector<fs::path>& inputs) {
  std::vector<std::string> paths;
  for (const fs::path& p : inputs) paths.push_back(p.string());
  rs.results.identity.input_files = recorded_paths(paths);
  rs.results.identity.input_digest = files_digest(paths).value_or("");
}

int refused(const std::string& why, std::ostream& err = std::cerr) {
  return tool_failure(err, "spread", why, STATUS_REFUSED);
}

// Files named on the command line are checked as `granul run` checks them: status 2 for an
// input that is missing, 1 for an output that may not be written; 0 when all is well.
int check_named(const SpreadCommand& c) {
  if (const std::string fault = check_inputs(c.request); !fault.empty()) {
    std::cerr << "granul spread: " << fault << "\n";
    return 2;
  }
  if (const std::string why = check_outputs(c.request); !why.empty())
    return refused(why + "; nothing was run");
  return 0;
}

// The measured run's attaching step: the named files, or the dialogue's questions.
std::function<void(RunState&)> attaching(const SpreadCommand& c) {
  if (!c.named()) return INPVT;
  return [run = named_run(c.request)](RunState& rs) { attach_named(rs, run); };
}

}  // namespace

int run_spread(const SpreadCommand& c, RunState& rs, const std::function<void(RunState&)>& attach,
               std::ostream& out, std::ostream& err) {
  // A table named on the command line is refused before the run, the others once it has named
  // them.
  if (!c.csv.empty()) {
    if (const std::string why = output_refusal({c.csv}, {}, c.force); !why.empty())
      return refused(why, err);
  }
  rs.threads = c.options.threads;
  if (c.named()) {
    if (const std::string error = ready_request(c.request, rs); !error.empty()) {
      err << "granul spread: " << error << "\n";
      return 2;
    }
  }
  MeasuredRun measured;
  if (const int status = measured_run(rs, attach, measured, err); status != 0) return status;
  check_resolution(rs.results);
  const std::vector<fs::path> outputs = spread_outputs(c, rs, measured);
  if (const std::string why = output_refusal(outputs, spread_inputs(c, rs), c.force); !why.empty())
    return refused(why + "; no replica was run", err);
  identify_inputs(rs, spread_inputs(c, rs));
  const std::vector<Figure> figures = figures_of(rs.results);
  const bool terminal = &err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
  ReplicaProgress progress(err, c.options.runs, terminal);
  SpreadTable table;
  try {
    table = spread_replicas(measured, figures, c.options, std::ref(progress));
  } catch (const Interrupted& i) {
    err << "\ngranul spread: interrupted by " << signal_name(i.signal)
        << "; the measured run's files are complete, no table was made\n";
    return 128 + i.signal;
  }
  progress.finish(std::max(1, std::min(c.options.threads, c.options.runs)));
  table.subsets = subset_members(rs.results);
  out << '\n';
  for (const std::string& line : table_lines(table)) out << line << '\n';
  out << std::flush;
  // The run's results for the viewer, NAME.json and NAME.csv, with the spread in the JSON.
  nlohmann::ordered_json doc = results_json(rs);
  doc["spread"] = spread_json(table);
  try {
    write_whole_files(std::vector<OutputFile>{{outputs[0], lines_text(table_csv(table))},
                                              {outputs[1], doc.dump(2) + "\n"},
                                              {outputs[2], results_csv(doc)}});
  } catch (const WriteError& e) {
    return tool_failure(err, "spread", e.what(), STATUS_WRITE_ERROR);
  }
  err << "granul spread: the table is also in " << outputs[0].string() << " and "
      << outputs[1].string() << "\n";
  out << '\n';
  for (const std::string& line : run_summary(rs, "")) out << line << '\n';
  return 0;
}

namespace {

// The command: named files checked as `granul run` checks them, or the dialogue's answers.
int run_command(SpreadCommand& c) {
  c.request.force = c.force;
  drop_extensions(c.request);
  if (c.named()) {
    if (const int status = check_named(c); status != 0) return status;
  }
  RunState rs(std::cin, std::cout);
  return run_spread(c, rs, attaching(c), std::cout, std::cerr);
}

}  // namespace

void add_spread_command(CLI::App& app, int& status) {
  auto c = std::make_shared<SpreadCommand>();
  c->options.threads = usable_cpus();
  CLI::App* spread = app.add_subcommand(
      "spread",
      "Gives every size and strain figure of a run its Monte-Carlo uncertainty. Takes the\n"
      "files named as granul run names them (--reference, --broadened, --instructions), or\n"
      "else the console answers of a normal run on standard input, makes the run and its\n"
      "files as usual, then runs the same analysis on replicas of both pattern files whose\n"
      "counts are drawn afresh from Poisson distributions with the measured counts as means,\n"
      "and prints the measured value, mean, standard deviation and 16th and 84th\n"
      "percentiles of every figure. The replicas write nothing to disk.");
  spread->add_option("--runs", c->options.runs, "replicas (default 200)")
      ->check(CLI::Range(FEWEST_REPLICAS, MOST_REPLICAS));
  spread
      ->add_option_function<std::string>(
          "--seed", [c](const std::string& text) { c->options.seed = parse_seed(text); },
          "seed of the counting noise, a whole number from 0 to 2^64 - 1 (default 1)")
      ->type_name("UINT");
  // --jobs as for a batch; --threads, its first name, stays as a hidden alias.
  spread
      ->add_option("--jobs", c->options.threads,
                   "replicas at the same time (default: the CPUs this process may use)")
      ->check(CLI::Range(1, 4096));
  // (A hidden option has no name in CLI11's messages: this one reads its value itself.)
  spread
      ->add_option_function<std::string>("--threads",
                                         [c](const std::string& text) {
                                           const std::string range =
                                               CLI::Range(1, 4096)(std::string(text));
                                           if (!range.empty())
                                             throw CLI::ValidationError("--threads", range);
                                           c->options.threads = std::stoi(text);
                                         })
      ->group("");
  spread->add_option("--csv", c->csv,
                     "the table as CSV (default: the outputs' base name with .spread.csv)");
  add_named_run_options(*spread, c->request);
  spread->get_option("--reference")->needs("--broadened");
  spread->get_option("--broadened")->needs("--reference");
  spread->get_option("--instructions")->needs("--reference");
  spread->add_flag("--force", c->force,
                   "overwrite the table and NAME.json and NAME.csv, and the run's own files when\n"
                   "they are named by --reference and --broadened (in the dialogue it asks)");
  spread->callback([c, &status] {
    c->options.threads = jobs_within_cpus(c->options.threads, "spread", std::cerr);
    status = run_command(*c);
  });
}

}  // namespace granul
