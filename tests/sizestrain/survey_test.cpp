// The integral-breadth survey on scratch records made for the test: the report block of a
// case, the shape rules and their floors, cases that share their data, a short scratch file,
// an unreadable one, and a survey over a single reflection.
#include "sizestrain/survey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "control/run_state.h"
#include "deconv/scratch_record.h"
#include "platform/errors.h"
#include "support/run_state_fixture.h"

namespace granul::test {
namespace {

constexpr int LUSCR = 13;
constexpr int LUPLT = 15;
constexpr int LUEXP = 16;

struct Point {
  float STHL, CTHL, SPSMU, SMOMU = 0.001f, FWHMU = 0.001f;
};

// A run state whose scratch file holds one record per point; the cases in `switches` are on.
std::unique_ptr<RunState> surveyed(const std::vector<Point>& points, const std::string& switches) {
  auto rs = state_with_report();
  rs->IO.LUSCR = LUSCR;
  rs->units.open_memory(LUSCR, "REFBRD.SCR");
  rs->IO.LUPLT = LUPLT;
  rs->IO.LUEXP = LUEXP;
  rs->units.open_memory(LUPLT, "REFBRD.GPL");
  rs->units.open_memory(LUEXP, "REFBRD.GEX");
  for (std::size_t j = 0; j < points.size(); ++j) {
    ScratchRecord rec;
    rec.HKLLAB = "   1   1   " + std::to_string(j + 1);
    rec.STHL = points[j].STHL;
    rec.CTHL = points[j].CTHL;
    rec.SPSMU = points[j].SPSMU;
    rec.SMOMU = points[j].SMOMU;
    rec.FWHMU = points[j].FWHMU;
    write_scratch_record(rs->units, LUSCR, rec);
  }
  rs->units.rewind(LUSCR);
  rs->INPT.NREFS = static_cast<int>(points.size());
  for (int K = 1; K <= 9; ++K) rs->IO.LMETH(K) = switches[static_cast<std::size_t>(K - 1)] == 'Y';
  rs->RECRD2.WAVLEN = 1.5406f;
  rs->CINPT.TTLREF = "REFTTL";
  rs->CINPT.TTLBRD = "BROTTL";
  return rs;
}

std::vector<std::string> block(int K, const std::string& title, const std::string& size,
                               const std::string& strain) {
  return {"",
          " CASE " + std::string(K < 10 ? " " : "") + std::to_string(K) + "  " + title +
              std::string(25 - title.size(), ' '),
          " PARAMETER <D(A)> =" + size + " ANGSTROMS.", " PARAMETER EPSILON =" + strain,
          "   FOR REFTTL/BROTTL"};
}

TEST(Survey, NoCaseSwitchWritesNothing) {
  auto rs = surveyed({{0.1f, 1, 0.005f}, {0.3f, 1, 0.007f}}, "NNNNNNNNN");
  SURVEY(SurveyContext::of(*rs));
  EXPECT_TRUE(rs->units.lines(6).empty());
}

TEST(Survey, TwoReflectionsGiveTheLineThroughBoth) {
  // Y = 0.004 + 0.01 X through (0.1, 0.005) and (0.3, 0.007): <D> = 1/0.004, epsilon 0.01/4.
  auto rs = surveyed({{0.1f, 1, 0.005f}, {0.3f, 1, 0.007f}}, "YNNNNNNNN");
  SURVEY(SurveyContext::of(*rs));
  EXPECT_EQ(rs->units.lines(6), block(1, " SPANOSUM .. CAUCHY", "       250.0", " 0.25000E-02"));
  ASSERT_EQ(rs->results.cases.size(), 1u);
  EXPECT_NEAR(rs->results.cases[0].SLOPE, 0.01, 1e-6);
  EXPECT_NEAR(rs->results.cases[0].B, 0.004, 1e-7);
}

TEST(Survey, CasesOneAndSevenShareTheOrdinate) {
  // Y 0.005 and 0.008. Case 1 against X = 0.5, 1.0: slope 0.006, intercept 0.002 (500 A),
  // epsilon 0.0015. Case 7 against X**2 = 0.25, 1.0: slope 0.004, intercept 0.004 (250 A),
  // epsilon 0.004 / 4 / 1.5406 = 0.64910E-03.
  auto rs = surveyed({{0.5f, 1, 0.005f}, {1.0f, 1, 0.008f}}, "YNNNNNYNN");
  SURVEY(SurveyContext::of(*rs));
  std::vector<std::string> want = block(1, " SPANOSUM .. CAUCHY", "       500.0", " 0.15000E-02");
  for (const std::string& l :
       block(7, " SPANOSUM .. CAUCHY-GAUSS", "       250.0", " 0.64910E-03")) {
    want.push_back(l);
  }
  EXPECT_EQ(rs->units.lines(6), want);
}

TEST(Survey, FloorsAndSignsOfTheShapeRules) {
  struct Case {
    const char* name;
    std::vector<Point> points;
    const char* switches;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      // Y = 0.01 X: intercept 0, floored to 1.0E-8.
      {"Cauchy intercept at the floor",
       {{0.1f, 1, 0.001f}, {0.3f, 1, 0.003f}},
       "YNNNNNNNN",
       block(1, " SPANOSUM .. CAUCHY", " 100000000.0", " 0.25000E-02")},
      // Gauss: X = STHL**2 = 0.25, 1.0; Y = (SPSMU CTHL)**2 = 0.04, 0.16: slope 0.16, intercept
      // 0 (floored to 1.0E-16, <D> 1.0E8); epsilon sqrt(0.16) / 4 = 0.1.
      {"Gauss slope 0.16",
       {{0.5f, 1, 0.2f}, {1.0f, 1, 0.4f}},
       "NNNYNNNNN",
       block(4, " SPANOSUM .. GAUSS", " 100000000.0", " 0.10000E+00")},
      // the same points the other way round: slope -0.16 gives no strain; intercept
      // 0.16 + 0.16 * 0.25 = 0.2, <D> = sqrt(5).
      {"Gauss negative slope",
       {{0.5f, 1, 0.4f}, {1.0f, 1, 0.2f}},
       "NNNYNNNNN",
       block(4, " SPANOSUM .. GAUSS", "         2.2", " 0.00000E+00")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rs = surveyed(c.points, c.switches);
    SURVEY(SurveyContext::of(*rs));
    EXPECT_EQ(rs->units.lines(6), c.want);
  }
}

TEST(Survey, EveryCaseReadsItsOwnMeasure) {
  // Three measures at one reflection pair of points; CTHL 0.5 halves every breadth. Cases 2, 3:
  // the second-moment and FWHM breadths; 5, 6 their squares; 8, 9 against X**2.
  const std::vector<Point> points{{0.5f, 0.5f, 0.010f, 0.012f, 0.016f},
                                  {1.0f, 0.5f, 0.016f, 0.020f, 0.024f}};
  auto rs = surveyed(points, "NYYNYYNYY");
  SURVEY(SurveyContext::of(*rs));
  ASSERT_EQ(rs->results.cases.size(), 6u);
  const std::vector<std::pair<int, double>> slopes = {
      {2, (0.010 - 0.006) / 0.5},     // Y = 0.006, 0.010 against X = 0.5, 1.0
      {3, (0.012 - 0.008) / 0.5},     // Y = 0.008, 0.012
      {5, (1.0e-4 - 3.6e-5) / 0.75},  // Y = 0.006**2, 0.010**2 against 0.25, 1.0
      {6, (1.44e-4 - 6.4e-5) / 0.75}, {8, (0.010 - 0.006) / 0.75}, {9, (0.012 - 0.008) / 0.75}};
  for (std::size_t i = 0; i < slopes.size(); ++i) {
    SCOPED_TRACE(slopes[i].first);
    EXPECT_EQ(rs->results.cases[i].K, slopes[i].first);
    EXPECT_NEAR(rs->results.cases[i].SLOPE, slopes[i].second, 1e-5 * std::fabs(slopes[i].second));
  }
}

TEST(Survey, SingleReflectionPrintsTheLevelLine) {
  // One point: the fit is the level line through it, slope 0 and intercept 0.005 (200 A).
  auto rs = surveyed({{0.3f, 1, 0.005f}}, "YNNNNNNNN");
  SURVEY(SurveyContext::of(*rs));
  EXPECT_EQ(rs->units.lines(6), block(1, " SPANOSUM .. CAUCHY", "       200.0", " 0.00000E+00"));
}

// Pages whose title line starts with `title` (the title is the text after " TITLE....").
int pages_titled(const RunState& rs, const std::string& title) {
  int n = 0;
  for (const std::string& line : rs.units.lines(LUPLT)) {
    if (line.rfind(" TITLE...." + title, 0) == 0) ++n;
  }
  return n;
}

TEST(Survey, OnePlotPerCaseAndTheCoefficientPlotsUnderTheirSwitch) {
  for (const int LPLFCD : {0, 1}) {
    SCOPED_TRACE(LPLFCD);
    auto rs = surveyed({{0.1f, 1, 0.005f}, {0.3f, 1, 0.007f}}, "YNNNYNNNY");
    rs->IO.LPLFCD = LPLFCD;
    SURVEY(SurveyContext::of(*rs));
    EXPECT_EQ(pages_titled(*rs, " SPANOSUM .. CAUCHY "), 1);
    EXPECT_EQ(pages_titled(*rs, " SEC MOM  .. GAUSS "), 1);
    EXPECT_EQ(pages_titled(*rs, " FWHM     .. CAUCHY-GAUSS"), 1);
    EXPECT_EQ(pages_titled(*rs, "FCOEF AT"), 3 * LPLFCD);
    // The cases' pages come first, in case order.
    const std::vector<std::string>& plot = rs->units.lines(LUPLT);
    ASSERT_EQ(plot.size(), static_cast<std::size_t>(57 * (3 + 3 * LPLFCD)));
    EXPECT_EQ(plot[1].substr(10, 19), " SPANOSUM .. CAUCHY");
    EXPECT_EQ(plot[57 + 1].substr(10, 18), " SEC MOM  .. GAUSS");
  }
}

TEST(Survey, ShortScratchFileStopsWithItsMessage) {
  auto rs = surveyed({{0.1f, 1, 0.005f}, {0.3f, 1, 0.007f}}, "YNNNNNNNN");
  rs->INPT.NREFS = 3;  // one record more than the file holds
  try {
    SURVEY(SurveyContext::of(*rs));
    FAIL() << "no stop";
  } catch (const Stop& s) {
    EXPECT_EQ(s.text, DEFAULT_STOP_TEXT);
  }
  EXPECT_EQ(rs->units.lines(6),
            (std::vector<std::string>{"", " UNEXPECTED END OF FILE ON .SCR FILE "}));
}

TEST(Survey, UnreadableScratchNumberIsAnInputErrorNamingTheFile) {
  auto rs = surveyed({{0.1f, 1, 0.005f}, {0.3f, 1, 0.007f}}, "YNNNNNNNN");
  std::vector<std::string> lines = rs->units.lines(LUSCR);
  lines[2].replace(10, 3, "x.y");  // inside the FWHMU field of the first record's third line
  rs->units.open_memory(LUSCR, "REFBRD.SCR", lines);
  try {
    SURVEY(SurveyContext::of(*rs));
    FAIL() << "no input error";
  } catch (const InputError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("REFBRD.SCR"), std::string::npos) << what;
    EXPECT_NE(what.find("line 3"), std::string::npos) << what;
    EXPECT_NE(what.find("columns"), std::string::npos) << what;
  }
}

}  // namespace
}  // namespace granul::test
