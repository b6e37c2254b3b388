// The bundled example to its end: the nine integral-breadth cases against straight lines
// worked here in double precision from the scratch records of the same run, the
// Warren-Averbach blocks of the three order pairs and of all reflections, and the sizes
// against the bands around the example's model that examples/README.md explains.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "deconv/scratch_record.h"
#include "sizestrain/survey.h"
#include "sizestrain/warren.h"
#include "support/e2e.h"
#include "support/in_process_run.h"

namespace granul::test {
namespace {

const fs::path EXAMPLES = fs::path(GRANUL_SOURCE_DIR) / "examples";

void copy_example(const RunFolder& dir) {
  for (const char* name : {"LAB6.IDL", "LAB6NC.IDL", "LAB6.GIN"}) dir.copy_example(name);
}

struct Figures {
  double D, EPS;
};

// <D> and epsilon of case K from an ordinary least-squares line through the records' points.
Figures expected_case(int K, const std::vector<ScratchRecord>& recs, double WAVLEN) {
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const ScratchRecord& r : recs) {
    const int measure = (K - 1) % 3;  // span over sum, second moment, FWHM
    const double breadth = measure == 0 ? r.SPSMU : measure == 1 ? r.SMOMU : r.FWHMU;
    const double y0 = breadth * r.CTHL;
    const double x = K <= 3 ? r.STHL : double(r.STHL) * r.STHL;
    const double y = (K >= 4 && K <= 6) ? y0 * y0 : y0;
    n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
  }
  const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  const double b = (sy - slope * sx) / n;
  if (K <= 3) return {1 / std::max(b, 1e-8), std::max(0.0, 0.25 * slope)};
  if (K <= 6) return {std::sqrt(1 / std::max(b, 1e-16)), slope < 0 ? 0 : 0.25 * std::sqrt(slope)};
  return {1 / std::max(b, 1e-8), std::max(0.0, 0.25 * slope / WAVLEN)};
}

double number_after(const std::string& line, const std::string& head) {
  EXPECT_EQ(line.substr(0, head.size()), head);
  return std::stod(line.substr(head.size()));
}

TEST(SizeStrainRun, NineCasesAgreeWithLinesWorkedApart) {
  // The phases in this process, so that the scratch records can be read between them.
  RunFolder dir;
  copy_example(dir);
  const WorkingFolder in_run_folder(dir.path());
  std::istringstream answers("LAB6\nLAB6NC\nY\nY\nLAB6\n");
  std::ostringstream console;
  auto rs = run_through_pipeline(answers, console);
  std::vector<ScratchRecord> recs;
  while (auto rec = read_scratch_record(rs->units, rs->IO.LUSCR)) recs.push_back(*rec);
  ASSERT_EQ(recs.size(), 6u);
  const std::size_t from = rs->units.lines(rs->IO.LUREP).size();
  SURVEY(SurveyContext::of(*rs));
  const std::vector<std::string>& report = rs->units.lines(rs->IO.LUREP);
  std::size_t at = from;
  for (int K = 1; K <= 9; ++K) {
    SCOPED_TRACE(K);
    while (at < report.size() && report[at].rfind(" CASE ", 0) != 0) ++at;
    ASSERT_LT(at + 2, report.size());
    EXPECT_EQ(std::stoi(report[at].substr(6, 2)), K);
    const double D = number_after(report[at + 1], " PARAMETER <D(A)> =");
    const double EPS = number_after(report[at + 2], " PARAMETER EPSILON =");
    const Figures want = expected_case(K, recs, rs->RECRD2.WAVLEN);
    // Half a unit of the printed digits (0.1 A; the fifth digit of a mantissa from 0.1, at most
    // 5E-5 of the value), and 1E-5 of the value for the single-precision points and fit.
    EXPECT_NEAR(D, want.D, 0.05 + 1e-5 * want.D);
    EXPECT_NEAR(EPS, want.EPS, 6e-5 * want.EPS + 1e-12);
    at += 3;
  }
}

TEST(SizeStrainRun, ExampleEndsWithEveryBlockAndSizesNearTheModel) {
  RunFolder dir;
  copy_example(dir);
  const RunResult r = dir.run(read_lines(EXAMPLES / "answers.txt"));
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_FALSE(dir.exists("LAB6LAB6NC.SCR"));
  const std::vector<std::string> report = dir.lines("LAB6LAB6NC.GPN");
  int cases = 0, blocks = 0;
  double case1 = 0, wa111 = 0;
  for (std::size_t i = 0; i < report.size(); ++i) {
    const std::string& l = report[i];
    EXPECT_EQ(l.find("NAN"), std::string::npos) << l;
    EXPECT_EQ(l.find("INF"), std::string::npos) << l;
    if (l.rfind(" CASE ", 0) == 0) {
      ++cases;
      if (cases == 1) case1 = number_after(report[i + 1], " PARAMETER <D(A)> =");
    }
    if (l == " ******** WARREN-AVERBACH RESULT *********************") {
      ++blocks;
      EXPECT_EQ(report[i + 9], " ***OF REFLECTIONS....");
      if (report[i + 10] == "     1   1   1" && report[i + 11] == "     2   2   2") {
        wa111 = number_after(report[i + 1].substr(0, 42), " ***EFFECTIVE CRYSTALLITE SIZE");
      }
    }
  }
  EXPECT_EQ(cases, 9);
  EXPECT_EQ(blocks, 4);  // 100/200, 110/220, 111/222, then all six reflections
  // Bands around what the model itself gives under each rule (examples/README.md): the Cauchy
  // line through the model's Voigt breadths meets the axis at 277.5 A; the initial-slope rule
  // on the model's size coefficients exp(-2L/250) gives 160.9 A.
  EXPECT_GT(case1, 277.5 * 0.9);
  EXPECT_LT(case1, 277.5 * 1.1);
  EXPECT_GT(wa111, 160.9 * 0.9);
  EXPECT_LT(wa111, 160.9 * 1.4);
}

}  // namespace
}  // namespace granul::test
