// The bundled example in examples/: its instruction file reads as its comments say, granul runs
// on it to the end with the answers file, and make_example makes the two pattern files anew.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "control/instructions.h"
#include "control/run_state.h"
#include "support/e2e.h"

namespace granul::test {
namespace {

const fs::path EXAMPLES = fs::path(GRANUL_SOURCE_DIR) / "examples";

TEST(BundledExample, InstructionFileSetsWhatItsCommentsSay) {
  auto rs = std::make_unique<RunState>();
  set_start_values(*rs);
  rs->IO.LUINS = 4;
  rs->units.open_memory(4, "LAB6.GIN", read_lines(EXAMPLES / "LAB6.GIN"));
  INBATC(*rs);
  const RecordIO& io = rs->IO;
  // O line: N N Y Y Y N Y Y, nine Y for the methods, Y Y Y.
  EXPECT_EQ((std::vector<int>{io.LFCOEF, io.LSTOKE, io.LAVAL, io.LSTRN, io.LPLRAW, io.LVOLUM,
                              io.LPLFCO, io.LPLUFO, io.LPLEPS, io.LPLFCL, io.LPLFCD}),
            (std::vector<int>{0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1}));
  for (int m = 1; m <= 9; ++m) EXPECT_EQ(io.LMETH(m), 1) << "method " << m;
  // Q line: 60 coefficients, 10 background points, L = 50, 100, 150, step 10.
  EXPECT_EQ(rs->FOUR.NSTOK, 60);
  EXPECT_EQ(rs->INPT.NBKPT, 10);
  EXPECT_EQ(io.PLOTL(1), 50.0f);
  EXPECT_EQ(io.PLOTL(2), 100.0f);
  EXPECT_EQ(io.PLOTL(3), 150.0f);
  EXPECT_EQ(rs->FOUR.STEPL, 10.0f);
  EXPECT_EQ(rs->INPT.NREFS, 0);  // no R lines: every reflection
  EXPECT_EQ(rs->EMERG.NSUBS, 0);
  // Six S lines, signal 1 and power 1.0 each: the Stokes method.
  EXPECT_EQ(io.ISTOKS, 1);
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(rs->EMERG.MSIGR(k), 1) << "S line " << k;
    EXPECT_EQ(rs->EMERG.WPOWR(k), 1.0f) << "S line " << k;
  }
}

struct DirectoryLine {
  std::string label;
  int points;
  double ttbeg, ttend, deltt;
  double sbeg, span;  // 1/angstrom
};

// The six windows of the NIST table (first and last 2-theta, step, points). 1/d at the first
// point 2 sin(TTBEG/2)/lambda and span 2 (sin(TTEND/2) - sin(TTBEG/2))/lambda, worked by hand
// with lambda = 1.5405929.
const std::vector<DirectoryLine> DIRECTORY = {
    {"   1   0   0", 191, 20.30, 22.20, 0.0100, 0.22878, 0.0211557},
    {"   1   1   0", 231, 29.10, 31.40, 0.0100, 0.32614, 0.0251535},
    {"   1   1   1", 201, 36.40, 38.40, 0.0100, 0.40547, 0.0214615},
    {"   2   0   0", 171, 42.70, 44.40, 0.0100, 0.47263, 0.0178849},
    {"   2   2   0", 214, 62.50, 64.20, 0.0080, 0.67347, 0.0164286},
    {"   2   2   2", 189, 79.30, 80.80, 0.0080, 0.82838, 0.0130474},
};

// Checks one directory line: " " label "  " file "   " points, then the numbers.
void expect_directory_line(const std::string& line, const DirectoryLine& want, int unit) {
  SCOPED_TRACE(line);
  ASSERT_GE(line.size(), 20u);
  EXPECT_EQ(line.substr(0, 13), " " + want.label);
  std::istringstream in(line.substr(13));
  int file = 0, points = 0;
  double sbeg = 0, span = 0, ttbeg = 0, ttend = 0, deltt = 0, period = 0;
  in >> file >> points >> sbeg >> span >> ttbeg >> ttend >> deltt >> period;
  ASSERT_TRUE(in) << "eight numbers expected";
  EXPECT_EQ(file, unit);
  EXPECT_EQ(points, want.points);
  EXPECT_DOUBLE_EQ(ttbeg, want.ttbeg);
  EXPECT_DOUBLE_EQ(ttend, want.ttend);
  EXPECT_DOUBLE_EQ(deltt, want.deltt);
  // Single-precision sines of nearby angles: the last printed digit may differ.
  EXPECT_NEAR(sbeg, want.sbeg, 1.5e-5);
  EXPECT_NEAR(span, want.span, 1.5e-7);
  EXPECT_NEAR(period, 1.0 / want.span, 2e-3);
}

TEST(BundledExample, RunsToTheEndWithItsAnswers) {
  RunFolder dir;
  for (const char* name : {"LAB6.IDL", "LAB6NC.IDL", "LAB6.GIN"}) dir.copy_example(name);
  const RunResult r = dir.run(read_lines(EXAMPLES / "answers.txt"));
  EXPECT_EQ(r.status, 0) << r.errors;
  ASSERT_GE(r.console.size(), 2u);
  EXPECT_EQ(r.console[r.console.size() - 2], " RUN COMPLETED");
  EXPECT_EQ(r.console.back(), " GRANUL FINALLY STOPS ");
  EXPECT_GE(find_line(r.console, " Begin GRANUL run for LAB6.GIN" + blanks(18) + "."), 0);

  const std::vector<std::string> report = dir.lines("LAB6LAB6NC.GPN");
  EXPECT_GE(find_line(report, " TITLED...LAB6  NIST SRM 660c, Cu Ka, measured" + blanks(17)), 0);
  const std::string heading =
      " REFLECTION  FILE  POINTS  START 1/D  SPAN  1/D   TT BEG  TT END  DEL(TT)  PERIOD, A3.  "
      "FOR LAB6  /LAB6NC";
  int at = -1;
  for (int unit : {10, 11}) {
    at = find_line(report, heading, static_cast<std::size_t>(at + 1));
    ASSERT_GE(at, 0) << "directory of file " << unit;
    ASSERT_GE(report.size(), static_cast<std::size_t>(at) + 7);
    for (std::size_t i = 0; i < DIRECTORY.size(); ++i) {
      expect_directory_line(report[static_cast<std::size_t>(at) + 1 + i], DIRECTORY[i], unit);
    }
  }
  // The three orders one and two, in the order of the files; the longest scan is 110.
  const std::vector<std::string> plan = {"   3 PAIRS OF REFLECTIONS OF ORDER TWO...",
                                         " PAIR  1      1   0   0      2   0   0",
                                         " PAIR  2      1   1   0      2   2   0",
                                         " PAIR  3      1   1   1      2   2   2",
                                         "",
                                         " FROM    171 TO    231 POINTS IN REFLECTION SCANS.",
                                         " FOURIER TABLES FOR FFT WILL USE   256 POINTS."};
  at = find_line(report, plan[0]);
  ASSERT_GE(at, 0);
  for (std::size_t i = 0; i < plan.size(); ++i) {
    EXPECT_EQ(report.at(static_cast<std::size_t>(at) + i), plan[i]);
  }
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The committed pattern files and the whole broadened pattern are exactly what the generator
// makes from the NIST data in the project.
TEST(BundledExample, GeneratorMakesTheBundledPatternFiles) {
  const fs::path generator = fs::path(GRANUL_EXE).parent_path() / "make_example";
  const fs::path cif = EXAMPLES / "data" / "nist_srm660c_lab6_cuka.cif";
  if (!fs::exists(generator)) GTEST_SKIP() << "make_example is not built";
  ASSERT_TRUE(fs::exists(cif));
  RunFolder dir;
  std::string command = "'";  // built in steps: GCC 12 warns falsely on "'" + text
  command += generator.string() + "' '" + cif.string() + "' '" + dir.path().string() + "' > '" +
             (dir / "make.out").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char* name : {"LAB6.IDL", "LAB6NC.IDL", "LAB6NC.xye"}) {
    SCOPED_TRACE(name);
    const std::string made = file_text(dir / name);
    ASSERT_FALSE(made.empty());
    EXPECT_TRUE(made == file_text(EXAMPLES / name)) << "examples/" << name << " differs";
  }
}

}  // namespace
}  // namespace granul::test
