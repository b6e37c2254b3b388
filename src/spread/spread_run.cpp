// The measured run kept for its replicas, the replicas on a pool of threads, and their table.
#include "spread/spread_run.h"

#include <atomic>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/errors.h"
#include "platform/interrupt.h"
#include "platform/memory_reuse.h"
#include "platform/thread_pool.h"

namespace granul {

namespace {

// Part of the key of the noise: with one number for both files, lines of the same number in the
// two patterns would draw from the same stream and their noise would be correlated.
constexpr std::uint64_t REFERENCE_FILE = 0;
constexpr std::uint64_t BROADENED_FILE = 1;

// Trailing blanks must go before csv_name cuts an extension, or it would cut the padding instead.
std::string trimmed(const std::string& s) {
  const std::size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

// The replica's files: the patterns drawn afresh, every output a unit in memory.
void attach_replica(RunState& rs, const MeasuredRun& run, std::uint64_t seed, int replica) {
  // Comes first, because the file names used below are read from the records it restores. `run` is
  // only read, so replicas on several threads can share it.
  restore_records(rs, *run.records);
  const auto r = static_cast<std::uint64_t>(replica);
  rs.units.open_memory(LUREF, rs.FILNAM.FNREF,
                       replica_lines(run.reference, seed, r, REFERENCE_FILE));
  rs.units.open_memory(LUBRD, rs.FILNAM.FNBRD,
                       replica_lines(run.broadened, seed, r, BROADENED_FILE));
  // Same unit numbers and names as in the measured run, but opened without lines, as there is
  // nothing to read from them.
  for (const auto& [unit, name] : run.outputs) rs.units.open_memory(unit, name);
}

// One replica's slot. An empty ending means that the replica completed; empty figures mean that it
// was never run.
struct ReplicaOutcome {
  std::vector<double> figures;
  std::string ending;
};

}  // namespace

// The text is also the key by which spread_replicas groups failures, so two replicas count as one
// kind of ending only when their texts are identical.
std::string ending_of(const RunOutcome& outcome) {
  switch (outcome.kind) {
    case RunOutcome::COMPLETED:
      return "";
    case RunOutcome::STOPPED:
      return "the stop '" + outcome.text + "'";
    case RunOutcome::INPUT_ERROR:
      return "an input error: " + outcome.text;
    case RunOutcome::WRITE_ERROR:
      return "a write error: " + outcome.text;
    case RunOutcome::INTERRUPTED:
      return "an interruption: " + outcome.text;
    case RunOutcome::FAULT:
      break;
  }
  return "a fault: " + outcome.text;
}

// The returned function holds its own copy of `attach` but only a reference to `measured`, which
// must therefore outlive it.
std::function<void(RunState&)> attach_keeping(const std::function<void(RunState&)>& attach,
                                              MeasuredRun& measured) {
  return [attach, &measured](RunState& rs) {
    attach(rs);
    measured.records = std::make_unique<RunRecords>();
    // Taken after `attach` and before the analysis, so a replica starts from the attached state
    // and not from results already computed.
    take_records(rs, *measured.records);
    measured.reference = counted_pattern(rs.units.lines(LUREF), rs.units.name(LUREF));
    measured.broadened = counted_pattern(rs.units.lines(LUBRD), rs.units.name(LUBRD));
    for (const int unit : {rs.IO.LUREP, rs.IO.LUSCR, rs.IO.LUPLT, rs.IO.LUEXP}) {
      measured.outputs.emplace_back(unit, rs.units.name(unit));
    }
    // Set last: if a step above throws, the flag stays false and tells that the record is
    // incomplete.
    measured.attached = true;
  };
}

std::vector<double> replica_figures(const MeasuredRun& run, const std::vector<Figure>& measured,
                                    std::uint64_t seed, int replica, std::string& ending) {
  std::istringstream no_answers;
  // A stream without a buffer is in a failed state from the start, so writes to it do nothing.
  std::ostream discard(nullptr);  // the replica's console lines go nowhere
  auto rs = std::make_unique<RunState>(no_answers, discard);
  rs->threads = 1;  // the pool runs whole replicas side by side
  const RunOutcome outcome =
      run_analysis(*rs, [&](RunState& state) { attach_replica(state, run, seed, replica); });
  ending = ending_of(outcome);
  // Starts as NaN throughout, with one value per measured figure even for a failed replica, since
  // spread_table indexes each replica by the measured figures.
  std::vector<double> values(measured.size(), std::numeric_limits<double>::quiet_NaN());
  if (!ending.empty()) return values;
  // Matched by key, not by position: a replica may give fewer figures than the measured run, and a
  // shifted list would put values under the wrong figure. One it lacks stays NaN.
  std::map<std::string, double> found;
  for (const Figure& f : figures_of(rs->results)) found.emplace(f.key, f.value);
  for (std::size_t i = 0; i < measured.size(); ++i) {
    if (const auto it = found.find(measured[i].key); it != found.end()) values[i] = it->second;
  }
  return values;
}

SpreadTable spread_replicas(const MeasuredRun& run, const std::vector<Figure>& measured,
                            const SpreadOptions& options,
                            const std::function<void(int)>& progress) {
  // Each replica writes only its own slot, so the outcomes need no lock and end up in replica
  // order whichever thread finishes first. `runs` must not be negative.
  std::vector<ReplicaOutcome> outcomes(static_cast<std::size_t>(options.runs));
  keep_freed_memory();
  std::atomic<int> done{0};
  std::mutex progress_mutex;
  process_pool().run(
      options.runs, options.threads,
      [&](int i) {
        // Leaves the slot empty; the throw after the pool keeps such slots from reaching
        // spread_table, which expects full rows.
        if (interrupt_signal() != 0) return;  // a signal ends the spread, not one replica
        ReplicaOutcome& o = outcomes[static_cast<std::size_t>(i)];
        try {
          o.figures = replica_figures(run, measured, options.seed, i + 1, o.ending);
        } catch (...) {  // whatever ends a replica is counted, never lost
          // Restores a full row of NaN, so that the failed replica still fits the table.
          o.figures.assign(measured.size(), std::numeric_limits<double>::quiet_NaN());
          o.ending = "a fault of the program";
        }
        const int finished = ++done;
        if (progress) {
          // The callback is entered by one thread at a time, as ReplicaProgress requires.
          std::lock_guard<std::mutex> lock(progress_mutex);
          progress(finished);
        }
      },
      ThreadPool::Shares::ONE_AT_A_TIME);
  if (const int signal = interrupt_signal(); signal != 0) throw Interrupted{signal};

  std::vector<std::vector<double>> values;
  std::vector<std::pair<std::string, int>> failures;
  // Walks the slots in replica order, which makes the order of the endings, and of the sums in
  // spread_of, independent of the number of threads.
  for (ReplicaOutcome& o : outcomes) {
    values.push_back(std::move(o.figures));
    if (o.ending.empty()) continue;
    auto it = std::find_if(failures.begin(), failures.end(),
                           [&](const auto& f) { return f.first == o.ending; });
    if (it == failures.end()) {
      failures.emplace_back(o.ending, 1);
    } else {
      ++it->second;
    }
  }
  SpreadTable table = spread_table(measured, values, options.seed);
  table.failures = std::move(failures);
  return table;
}

// Members are joined with no separator, so the blanks between them must come from the members
// themselves.
std::vector<std::string> subset_members(const RunResults& results) {
  std::vector<std::string> out;
  for (const SubsetResult& s : results.subsets) {
    std::string line = std::to_string(s.ISET) + ":";
    for (const std::string& m : s.members) line += m;
    out.push_back(line);
  }
  return out;
}

// Joins the two pattern names, each without its last four characters: "REF.IDL" and "BRD.IDL" give
// "REFBRD.spread.csv". The four are cut whatever they are; a shorter name is kept whole.
std::string csv_name(const RunRecords& records) {
  constexpr std::size_t EXTENSION = 4;  // ".IDL"
  std::string base;
  for (const std::string* name : {&records.FILNAM.FNREF, &records.FILNAM.FNBRD}) {
    const std::string n = trimmed(*name);
    base += n.size() >= EXTENSION ? n.substr(0, n.size() - EXTENSION) : n;
  }
  return base + ".spread.csv";
}

}  // namespace granul
