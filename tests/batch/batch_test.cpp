// `granul batch`: runs side by side that do not disturb each other, the failures recorded in
// batch.csv beside the completed runs, and the list checks made before anything runs.
#include <gtest/gtest.h>

#include <algorithm>

#include "batch/batch_list.h"
#include "support/tool_run.h"

namespace granul::test {
namespace {

// The fields of a CSV line; quoted fields may hold commas and doubled quotes.
std::vector<std::string> split_csv(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (line[i] == '"') {
      quoted = !quoted;
    } else if (line[i] == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += line[i];
    }
  }
  return fields;
}

// names, status, warnings, time; cases (size, strain); subsets (members, size, strain)
constexpr std::size_t COLUMNS = 9 + 2 * 9 + 3 * 10;
constexpr std::size_t STATUS = 5, MESSAGE = 6, SECONDS = 8;
constexpr std::size_t CASE1_SIZE = 9, SUBSET1_MEMBERS = 9 + 2 * 9,
                      SUBSET1_SIZE = SUBSET1_MEMBERS + 1;

// Ten runs: Stokes and direct, CSV and blank-separated lines; line 12 names a reference that
// does not exist and line 13 an instruction file without its "E" line.
void write_batch(const RunFolder& dir) {
  fs::create_directories(dir / "data");
  for (const char* name : {"LAB6.IDL", "LAB6NC.IDL", "LAB6.GIN"}) {
    fs::copy_file(fs::path(GRANUL_SOURCE_DIR) / "examples" / name, dir / "data" / name);
  }
  write_lines(dir / "data" / "DEFAULT.GIN", {"E"});
  write_lines(dir / "data" / "NOEND.GIN", {"Q NUMBERS    60"});
  write_lines(
      dir / "list.csv",
      {"reference,broadened,instructions,output folder",
       "# the example with the Stokes method and with the direct method",
       "data/LAB6, data/LAB6NC, data/LAB6, out/s1", "data/LAB6, data/LAB6NC, data/LAB6, out/s2",
       "data/LAB6,data/LAB6NC,data/LAB6,out/s3", "data/LAB6 data/LAB6NC data/LAB6 out/s4",
       "data/LAB6, data/LAB6NC, , out/d1", "data/LAB6, data/LAB6NC, , out/d2",
       "data/LAB6, data/LAB6NC, data/DEFAULT, out/d3", "data/LAB6 data/LAB6NC data/DEFAULT out/d4",
       "", "data/NONE, data/LAB6NC, data/LAB6, out/bad1",
       "data/LAB6, data/LAB6NC, data/NOEND, out/bad2"});
}

std::vector<std::vector<std::string>> run_batch_in(const RunFolder& dir, const std::string& jobs,
                                                   const std::string& csv) {
  const RunResult r =
      run_tool(dir.path(), {"batch", "list.csv", "--jobs", jobs, "--csv", csv, "--force"});
  EXPECT_EQ(r.status, 2) << r.errors;  // two lines of defective input
  EXPECT_NE(r.errors.find("line 12: --reference: data/NONE.IDL does not exist"), std::string::npos)
      << r.errors;
  // A summary line per run in list order, then the batch's counts: the eight runs of the
  // example complete, the two defective lines fail.
  EXPECT_EQ(r.console.size(), 11u);
  if (r.console.size() == 11u) {
    EXPECT_TRUE(r.console[0].starts_with("line 3 (")) << r.console[0];
    EXPECT_NE(r.console[0].find("out/s1): completed; case 1 SPANOSUM .. CAUCHY: <D> "),
              std::string::npos)
        << r.console[0];
    EXPECT_TRUE(r.console[0].ends_with(" warnings")) << r.console[0];  // the example warns
    EXPECT_TRUE(r.console[9].starts_with("line 13 (")) << r.console[9];
    EXPECT_TRUE(r.console[9].ends_with("out/bad2): input error")) << r.console[9];
    EXPECT_EQ(r.console[10], "batch: 8 completed, 0 stopped, 2 failed; the table is " + csv);
  }
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : dir.lines(csv)) rows.push_back(split_csv(line));
  return rows;
}

TEST(Batch, TenRunsOfWhichTwoFailGiveTheSameTableWithOneJobOrEight) {
  RunFolder dir;
  write_batch(dir);
  const auto one = run_batch_in(dir, "1", "one.csv");
  std::vector<std::vector<std::string>> reports;
  for (const char* run : {"s1", "s2", "s3", "s4", "d1", "d2", "d3", "d4"}) {
    reports.push_back(without_stamp(read_lines(dir / "out" / run / "LAB6LAB6NC.GPN")));
  }
  const auto eight = run_batch_in(dir, "8", "eight.csv");

  ASSERT_EQ(one.size(), 11u);
  EXPECT_EQ(one[0][0], "line");
  EXPECT_EQ(one[0][STATUS], "status");
  // Columns named by case and method from the report's case titles (" SEC MOM  .. CAUCHY",
  // " SPANOSUM .. CAUCHY-GAUSS"), the unit last.
  EXPECT_EQ(one[0][CASE1_SIZE], "case1_spanosum_cauchy_size_angstrom");
  EXPECT_EQ(one[0][CASE1_SIZE + 3], "case2_sec_mom_cauchy_epsilon");
  EXPECT_EQ(one[0][CASE1_SIZE + 12], "case7_spanosum_cauchy_gauss_size_angstrom");
  EXPECT_EQ(one[0][SUBSET1_MEMBERS], "subset1_members");
  EXPECT_EQ(one[0][COLUMNS - 1], "subset10_average_strain");
  EXPECT_EQ(one[1][SUBSET1_MEMBERS], "1 0 0; 2 0 0");  // the example's first order pair
  for (std::size_t i = 1; i <= 10; ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    const std::vector<std::string>& row = one[i];
    ASSERT_EQ(row.size(), COLUMNS);
    if (i <= 8) {
      EXPECT_EQ(row[STATUS], "completed");
      EXPECT_EQ(row[MESSAGE], "GRANUL FINALLY STOPS");  // the report's stop text, trimmed
      EXPECT_GT(std::stod(row[SECONDS]), 0.0);
    }
  }
  // The figures of a completed run are those its report prints: case 1 and the first subset.
  const std::vector<std::string>& s1 = reports[0];
  for (std::size_t i = 0; i + 1 < s1.size(); ++i) {
    if (s1[i].rfind(" CASE  1 ", 0) == 0) {
      EXPECT_NEAR(std::stod(one[1][CASE1_SIZE]), std::stod(s1[i + 1].substr(19, 12)), 0.05);
    }
    if (s1[i] == " ******** WARREN-AVERBACH RESULT *********************") {
      EXPECT_NEAR(std::stod(one[1][SUBSET1_SIZE]), std::stod(s1[i + 1].substr(31, 11)), 0.05);
      break;
    }
  }
  EXPECT_EQ(one[9][CASE1_SIZE], "");  // a failed run has no figures
  EXPECT_EQ(one[1][0], "3");          // the list's own line numbers
  EXPECT_EQ(one[9][STATUS], "input error");
  EXPECT_EQ(one[9][MESSAGE], "line 12: --reference: data/NONE.IDL does not exist");
  EXPECT_EQ(one[10][STATUS], "input error");
  EXPECT_EQ(one[10][MESSAGE], "line 13: NOEND.GIN: the file ends before its \"E\" line");

  // Side by side the runs give what they give one after the other: every column but the time,
  // and every report.
  ASSERT_EQ(eight.size(), one.size());
  for (std::size_t i = 0; i < one.size(); ++i) {
    std::vector<std::string> a = one[i], b = eight[i];
    ASSERT_EQ(a.size(), b.size());
    if (i > 0) a[SECONDS] = b[SECONDS] = "";
    EXPECT_EQ(a, b) << "row " << i;
  }
  std::size_t k = 0;
  for (const char* run : {"s1", "s2", "s3", "s4", "d1", "d2", "d3", "d4"}) {
    EXPECT_EQ(without_stamp(read_lines(dir / "out" / run / "LAB6LAB6NC.GPN")), reports[k++]) << run;
  }
  // The Stokes and the direct runs differ, so the comparison above has something to compare.
  EXPECT_NE(reports[0], reports[4]);
}

TEST(Batch, LinesSharingAnOutputFolderAreRefusedBeforeAnythingRuns) {
  RunFolder dir;
  write_batch(dir);
  write_lines(dir / "list.csv", {"data/LAB6, data/LAB6NC, data/LAB6, out/one",
                                 "data/LAB6, data/LAB6NC, data/LAB6, out/two",
                                 "data/LAB6, data/LAB6NC, , out/./one/"});
  const RunResult r = run_tool(dir.path(), {"batch", "list.csv"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.errors.find("lines 1 and 3 would both write the output folder"), std::string::npos)
      << r.errors;
  EXPECT_FALSE(fs::exists(dir / "out"));
  EXPECT_FALSE(fs::exists(dir / "batch.csv"));
}

TEST(Batch, ListThatCannotBeReadAndBadOptions) {
  RunFolder dir;
  const RunResult missing = run_tool(dir.path(), {"batch", "none.csv"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.errors.find("none.csv cannot be read"), std::string::npos);
  EXPECT_EQ(run_tool(dir.path(), {"batch"}).status, 2);                             // no LIST
  EXPECT_EQ(run_tool(dir.path(), {"batch", "none.csv", "--jobs", "0"}).status, 2);  // no jobs
  EXPECT_EQ(run_tool(dir.path(), {"batch", "none.csv", "--jobs"}).status, 2);       // missing value
}

TEST(BatchList, FieldsOfALine) {
  struct Case {
    const char* line;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"a, b, c", {"a", "b", "c"}},
      {"a,b,,d", {"a", "b", "", "d"}},                         // instructions left to the defaults
      {"\"x, y/a\", b, \"c\"\"q\"", {"x, y/a", "b", "c\"q"}},  // quoted fields
      {"  a   b\tc  d ", {"a", "b", "c", "d"}},                // blank-separated
      {"", {}},
      {"   # a comment", {}},
      {"Reference, broadened, instructions", {}},  // a heading line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(list_fields(c.line), c.fields);
  }
}

TEST(BatchList, LineWithTooFewFieldsIsNamedAndPathsComeFromTheListFolder) {
  RunFolder dir;
  write_batch(dir);
  write_lines(dir / "data" / "list.txt",
              {"LAB6, LAB6NC", "LAB6 LAB6NC LAB6", "LAB6.IDL LAB6NC.idl LAB6.GIN"});
  const std::vector<BatchLine> lines = read_batch_list((dir / "data" / "list.txt").string(), false);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].fault,
            "line 1: has 2 field(s); a line is \"reference, broadened, instructions[, output "
            "folder]\"");
  EXPECT_EQ(lines[1].fault, "");
  EXPECT_EQ(lines[1].request.reference, (dir / "data" / "LAB6").string());
  EXPECT_EQ(lines[1].request.output_dir, (dir / "data" / "LAB6LAB6NC").string());  // base name
  // The same files named with their extensions: the same run.
  EXPECT_EQ(lines[2].fault, "");
  for (const auto& [with, without] :
       {std::pair{lines[2].request.reference, lines[1].request.reference},
        std::pair{lines[2].request.broadened, lines[1].request.broadened},
        std::pair{lines[2].request.instructions, lines[1].request.instructions},
        std::pair{lines[2].request.output_dir, lines[1].request.output_dir}}) {
    EXPECT_EQ(with, without);
  }
}

TEST(BatchList, TheChecksOfALongListNameEachLineItsOwnFault) {
  RunFolder dir;
  write_batch(dir);
  // Every third line names a reference that is not there; the checks are shared out on threads.
  std::vector<std::string> list;
  for (int k = 1; k <= 60; ++k) {
    const std::string reference = k % 3 == 0 ? "MISSING" + std::to_string(k) : "LAB6";
    list.push_back(reference + ", LAB6NC, LAB6, out" + std::to_string(k));
  }
  write_lines(dir / "data" / "long.txt", list);
  const std::vector<BatchLine> lines = read_batch_list((dir / "data" / "long.txt").string(), false);
  ASSERT_EQ(lines.size(), 60u);
  for (int k = 1; k <= 60; ++k) {
    SCOPED_TRACE(k);
    const BatchLine& b = lines[static_cast<std::size_t>(k - 1)];
    EXPECT_EQ(b.number, k);
    if (k % 3 != 0) {
      EXPECT_EQ(b.fault, "");
      continue;
    }
    EXPECT_EQ(b.fault.rfind("line " + std::to_string(k) + ": ", 0), 0u) << b.fault;
    EXPECT_NE(b.fault.find("MISSING" + std::to_string(k) + "."), std::string::npos) << b.fault;
  }
}

TEST(BatchList, UnprintableBytesOfALineAreShownAsHex) {
  RunFolder dir;
  write_lines(dir / "list.txt", {"LAB\x01\xe9, LAB6NC, LAB6"});
  const std::vector<BatchLine> lines = read_batch_list((dir / "list.txt").string(), false);
  ASSERT_EQ(lines.size(), 1u);
  // The name as the dialogue would take it is 'LAB' then the bytes 01 and e9.
  EXPECT_EQ(lines[0].fault.rfind("line 1: --reference: ", 0), 0u) << lines[0].fault;
  EXPECT_NE(lines[0].fault.find("LAB\\x01\\xe9"), std::string::npos) << lines[0].fault;
  EXPECT_EQ(lines[0].fault.find('\x01'), std::string::npos);
}

}  // namespace
}  // namespace granul::test
