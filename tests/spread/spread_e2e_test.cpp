// `granul spread` on real files: the noise of a breadth against the counts, a table that is the
// same for any thread count, the resolution warning, the measured run's own files, and the
// input it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "spread/spread_fixture.h"
#include "support/tool_run.h"

namespace granul::test {
namespace {

constexpr std::size_t STD_DEV = 9, REPLICAS = 13, MARK = 15;  // CSV columns

double sd_of_integral_breadth(const KnownPair& pair, int runs) {
  RunFolder dir;
  write_known_run(dir, pair);
  const RunResult r =
      run_spread(dir, {"--runs", std::to_string(runs), "--seed", "5"}, KNOWN_ANSWERS);
  EXPECT_EQ(r.status, 0) << r.errors;
  const std::vector<std::string> row =
      csv_row(dir.lines("REFBRO.spread.csv"), "1   0   0 integral breadth (deg)");
  EXPECT_EQ(row.size(), 17u);
  if (row.size() != 17u) return NAN;
  EXPECT_EQ(row[REPLICAS], std::to_string(runs));
  return std::stod(row[STD_DEV]);
}

// Four times the counts: the Poisson noise grows by 2 and the line by 4, so the relative noise
// of every profile, and with it the standard deviation of a breadth measured on it, halves. The
// sample standard deviation of n replicas has a relative error of about 1/sqrt(2(n - 1)); the
// logarithm of the ratio of two of them therefore about 1/sqrt(n - 1), 0.05 for n = 400; the
// test allows four times that.
TEST(SpreadE2E, StandardDeviationOfABreadthHalvesWithFourTimesTheCounts) {
  constexpr int RUNS = 400;
  KnownPair once;
  KnownPair four = once;
  four.scale = 4;
  const double ratio = sd_of_integral_breadth(once, RUNS) / sd_of_integral_breadth(four, RUNS);
  EXPECT_LT(std::fabs(std::log(ratio / 2.0)), 4.0 / std::sqrt(RUNS - 1.0)) << "ratio " << ratio;
}

TEST(SpreadE2E, SameSeedSameTableWithOneAndEightThreads) {
  std::vector<std::vector<std::string>> tables, csvs;
  for (const char* threads : {"1", "8"}) {
    RunFolder dir;
    copy_example_run(dir);
    const RunResult r =
        run_spread(dir, {"--runs", "24", "--seed", "17", "--threads", threads}, EXAMPLE_ANSWERS);
    ASSERT_EQ(r.status, 0) << r.errors;
    tables.push_back(table_part(r.console));
    csvs.push_back(dir.lines("LAB6LAB6NC.spread.csv"));
  }
  ASSERT_GT(tables[0].size(), 60u);
  EXPECT_EQ(tables[0], tables[1]);
  EXPECT_EQ(csvs[0], csvs[1]);
  EXPECT_EQ(csvs[0].size(), 1u + 6 * 5 + 9 * 2 + 4 * 5);  // heading; reflections, cases, subsets
}

// The files named on the command line, as `granul run` names them (here with their extensions,
// the pattern files in a folder of their own), make the run of the same answers typed to the
// dialogue: the same report, the same table, the same CSV.
TEST(SpreadE2E, NamedFilesMakeTheRunOfTheAnswers) {
  RunFolder typed;
  copy_example_run(typed);
  const RunResult by_answers = run_spread(typed, {"--runs", "12", "--seed", "9"}, EXAMPLE_ANSWERS);
  ASSERT_EQ(by_answers.status, 0) << by_answers.errors;

  RunFolder named;
  fs::create_directories(named / "data");
  for (const char* name : {"LAB6.IDL", "LAB6NC.IDL", "LAB6.GIN"})
    fs::copy_file(typed / name, named / "data" / name);
  const std::vector<std::string> args = {
      "--runs",      "12",          "--seed",         "9",
      "--jobs",      "4",           "--reference",    "data/LAB6.IDL",
      "--broadened", "data/LAB6NC", "--instructions", "data/LAB6.GIN"};
  const RunResult by_options = run_spread(named, args, {});
  ASSERT_EQ(by_options.status, 0) << by_options.errors;
  EXPECT_EQ(table_part(by_options.console), table_part(by_answers.console));
  EXPECT_EQ(named.lines("LAB6LAB6NC.spread.csv"), typed.lines("LAB6LAB6NC.spread.csv"));
  EXPECT_EQ(without_stamp(named.lines("LAB6LAB6NC.GPN")),
            without_stamp(typed.lines("LAB6LAB6NC.GPN")));

  // Again: the run's own files stand now, and only --force overwrites them.
  const std::vector<std::string> before = named.lines("LAB6LAB6NC.GPN");
  const RunResult again = run_spread(named, args, {});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.errors.find("LAB6LAB6NC.GPN exists: give --force"), std::string::npos)
      << again.errors;
  EXPECT_EQ(named.lines("LAB6LAB6NC.GPN"), before);
  std::vector<std::string> forced = args;
  forced.push_back("--force");
  EXPECT_EQ(run_spread(named, forced, {}).status, 0);

  const RunResult missing =
      run_spread(named, {"--reference", "data/NONE", "--broadened", "data/LAB6NC"}, {});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.errors.find("--reference: data/NONE.IDL does not exist"), std::string::npos)
      << missing.errors;
  const RunResult alone = run_spread(named, {"--reference", "data/LAB6"}, {});
  EXPECT_EQ(alone.status, 2);  // the broadened file is needed too
}

TEST(SpreadE2E, AnotherSeedAnotherTable) {
  std::vector<std::vector<std::string>> csvs;
  for (const char* seed : {"1", "2"}) {
    RunFolder dir;
    write_known_run(dir, KnownPair{});
    ASSERT_EQ(run_spread(dir, {"--runs", "10", "--seed", seed}, KNOWN_ANSWERS).status, 0);
    csvs.push_back(dir.lines("REFBRO.spread.csv"));
  }
  EXPECT_NE(csvs[0], csvs[1]);
}

bool has_line_starting(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& l : lines) {
    if (l.rfind(start, 0) == 0) return true;
  }
  return false;
}

const char* const WARNING = " ! The broadening is too small beside the instrument's";

TEST(SpreadE2E, ResolutionWarningWhereTheBroadeningIsAboutTheReferences) {
  RunFolder dir;
  KnownPair close;
  close.bro_fwhm = 0.085;  // a ratio of integral breadths near 1.06
  write_known_run(dir, close);
  const RunResult r = run_spread(dir, {"--runs", "20"}, KNOWN_ANSWERS);
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::vector<std::string> table = table_part(r.console);
  EXPECT_TRUE(has_line_starting(table, WARNING));
  EXPECT_TRUE(
      has_line_starting(table, "        1   0   0: its broadened integral breadth is only"));
  EXPECT_TRUE(has_line_starting(table, " !    1   0   0 integral breadth (deg)"));
  EXPECT_EQ(csv_row(dir.lines("REFBRO.spread.csv"), "2   0   0 breadth ratio bro/ref")[MARK], "!");
  // The summary at the end says so too, and names the page to open next.
  EXPECT_TRUE(has_line_starting(
      table, "warning: reflection 1 0 0: the broadened integral breadth is only"));
  EXPECT_EQ(table.back(), "open next: granul view REFBRO");
}

TEST(SpreadE2E, NoResolutionWarningOnTheBundledExample) {
  RunFolder dir;
  copy_example_run(dir);
  const RunResult r = run_spread(dir, {"--runs", "20"}, EXAMPLE_ANSWERS);
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::vector<std::string> table = table_part(r.console);
  ASSERT_FALSE(table.empty());
  EXPECT_FALSE(has_line_starting(table, WARNING));
  EXPECT_FALSE(has_line_starting(table, " !"));
}

// The run on the measured data writes its report as the classic program does; the replicas
// write nothing: the folder holds the run's own outputs, the table, and nothing else.
TEST(SpreadE2E, MeasuredRunWritesTheNormalFilesAndTheReplicasNone) {
  RunFolder classic, spread;
  copy_example_run(classic);
  copy_example_run(spread);
  ASSERT_EQ(classic.run(EXAMPLE_ANSWERS).status, 0);
  ASSERT_EQ(run_spread(spread, {"--runs", "8"}, EXAMPLE_ANSWERS).status, 0);
  for (const char* name : {"LAB6LAB6NC.GPN", "LAB6LAB6NC.GPL", "LAB6LAB6NC.GEX"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(without_stamp(spread.lines(name)), without_stamp(classic.lines(name)));
  }
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(spread.path())) {
    files.insert(entry.path().filename().string());
  }
  EXPECT_EQ(files, (std::set<std::string>{
                       "LAB6.IDL", "LAB6NC.IDL", "LAB6.GIN", "answers.in", "spread.out",
                       "spread.err", "LAB6LAB6NC.GPN", "LAB6LAB6NC.GPL", "LAB6LAB6NC.GEX",
                       "LAB6LAB6NC.spread.csv", "LAB6LAB6NC.json", "LAB6LAB6NC.csv"}));
}

// The results JSON carries the spread beside the run's figures, and validates.
TEST(SpreadE2E, ResultsJsonHoldsTheSpreadAndValidates) {
  RunFolder dir;
  copy_example_run(dir);
  ASSERT_EQ(run_spread(dir, {"--runs", "6", "--seed", "3"}, EXAMPLE_ANSWERS).status, 0);
  const fs::path schema = fs::path(GRANUL_SOURCE_DIR) / "src/results/results.schema.json";
  const std::string command =
      "python3 -c 'import json,sys,jsonschema; jsonschema.Draft202012Validator("
      "json.load(open(sys.argv[1]))).validate(json.load(open(sys.argv[2])))' '" +
      schema.string() + "' '" + (dir / "LAB6LAB6NC.json").string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  const std::vector<std::string> json = dir.lines("LAB6LAB6NC.json");
  for (const std::string text :
       {"\"spread\": {", "\"seed\": 3", "\"figure\": \"subset 3 effective size (A)\""}) {
    EXPECT_TRUE(std::any_of(json.begin(), json.end(), [&](const std::string& l) {
      return l.find(text) != std::string::npos;
    })) << text;
  }
}

TEST(SpreadE2E, RefusedOptionsRunNothing) {
  const std::vector<std::vector<std::string>> cases = {{"--runs", "1"},    {"--runs", "100001"},
                                                       {"--runs", "many"}, {"--seed", "abc"},
                                                       {"--seed", "-4"},   {"--threads", "0"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    RunFolder dir;
    copy_example_run(dir);
    const RunResult r = run_spread(dir, args, EXAMPLE_ANSWERS);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.errors.find(args[0]), std::string::npos) << r.errors;
    EXPECT_FALSE(dir.exists("LAB6LAB6NC.GPN"));
  }
}

TEST(SpreadE2E, RunThatStopsBeforeItsAnalysis) {
  struct Case {
    const char* what;
    std::vector<std::string> answers;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"missing reference, no retry",
       {"NONE", "N"},
       "ended before its analysis began with the stop 'So be it!'; no replica was run"},
      {"defective scan",
       {"LAB6", "BAD", "Y", "Y", "LAB6"},
       "ended with the stop ' DEFECTIVE POWDER FILE '; no replica was run"},
      {"answers that end",
       {"LAB6", "LAB6NC", "Y"},
       "ended before its analysis began with an input error"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunFolder dir;
    copy_example_run(dir);
    std::vector<std::string> bad = dir.lines("LAB6NC.IDL");
    bad[1].replace(46, 10, "    0.0000");  // no 2-theta step
    dir.write("BAD.IDL", bad);
    const RunResult r = run_spread(dir, {"--runs", "4"}, c.answers);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
    EXPECT_TRUE(table_part(r.console).empty());
  }
}

}  // namespace
}  // namespace granul::test
