// The replicas in this process: they start where the measured run stood once attached, and a
// replica that stops is counted with how it ended instead of being left out unseen.
#include "spread/spread_run.h"

#include <gtest/gtest.h>

#include <cmath>

#include "control/attach.h"
#include "control/run_state.h"
#include "spread/spread_fixture.h"

namespace granul::test {
namespace {

struct Measured {
  MeasuredRun run;
  std::vector<Figure> figures;
  std::vector<std::string> subsets;
};

// The known pair run in `dir` as the dialogue would run it.
Measured measure_known_pair(const RunFolder& dir) {
  write_known_run(dir, KnownPair{});
  WorkingFolder here(dir.path());
  std::istringstream no_answers;
  std::ostringstream console;
  RunState rs(no_answers, console);
  Measured m;
  const NamedRun named{"REF", "BRO", "FIXED", true};
  const RunOutcome outcome =
      run_analysis(rs, attach_keeping([&](RunState& s) { attach_named(s, named); }, m.run));
  EXPECT_EQ(outcome.kind, RunOutcome::COMPLETED) << outcome.text;
  m.figures = figures_of(rs.results);
  m.subsets = subset_members(rs.results);
  return m;
}

TEST(SpreadRun, MeasuredRunKeepsItsRecordsPatternsAndOutputs) {
  RunFolder dir;
  const Measured m = measure_known_pair(dir);
  ASSERT_TRUE(m.run.attached);
  EXPECT_EQ(m.run.records->FOUR.NSTOK, 12);  // from the instructions
  EXPECT_EQ(m.run.records->IO.ISTOKS, 1);
  EXPECT_EQ(m.run.reference.at.size(), 2u * 401u);
  EXPECT_EQ(m.run.broadened.at.size(), 2u * 401u);
  ASSERT_EQ(m.run.outputs.size(), 4u);
  EXPECT_EQ(csv_name(*m.run.records), "REFBRO.spread.csv");
  EXPECT_EQ(m.figures.size(), 2u * 5u);  // no methods nor strains asked for: reflections only
}

TEST(SpreadRun, ReplicaFiguresComeFromItsOwnCounts) {
  RunFolder dir;
  const Measured m = measure_known_pair(dir);
  std::string ending;
  const std::vector<double> a = replica_figures(m.run, m.figures, 3, 1, ending);
  EXPECT_EQ(ending, "");
  const std::vector<double> again = replica_figures(m.run, m.figures, 3, 1, ending);
  const std::vector<double> other = replica_figures(m.run, m.figures, 3, 2, ending);
  EXPECT_EQ(a, again);
  EXPECT_NE(a, other);
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(m.figures[i].name);
    EXPECT_TRUE(std::isfinite(a[i]));
    if (m.figures[i].key.ends_with("BINTU")) {  // its spread is near 1 % here
      EXPECT_NEAR(a[i], m.figures[i].value, 0.05 * m.figures[i].value);
    }
  }
}

// Replicas of a broadened file whose first header has lost its 2-theta step all stop, as a run
// on such a file does; here the measured run had the good header.
TEST(SpreadRun, StoppedReplicasAreCountedWithTheirEnding) {
  RunFolder dir;
  Measured m = measure_known_pair(dir);
  m.run.broadened.lines[1] = "   1   0   0 401      1.00   30.0000   34.0000    0.0000 1.5405929";
  SpreadOptions options;
  options.runs = 6;
  options.threads = 3;
  int calls = 0;
  const SpreadTable t = spread_replicas(m.run, m.figures, options, [&](int) { ++calls; });
  EXPECT_EQ(calls, 6);
  ASSERT_EQ(t.failures.size(), 1u);
  EXPECT_EQ(t.failures[0].first, "the stop ' DEFECTIVE POWDER FILE '");
  EXPECT_EQ(t.failures[0].second, 6);
  for (const SpreadRow& row : t.rows) EXPECT_EQ(row.spread.n, 0) << row.figure.name;
  bool said = false;
  for (const std::string& line : table_lines(t)) {
    said = said || line.find(" 6 of 6 replicas did not complete") != std::string::npos;
  }
  EXPECT_TRUE(said);
}

}  // namespace
}  // namespace granul::test
