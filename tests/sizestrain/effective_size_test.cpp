// The effective size on A(L) curves made for the test: the straight line of the example, a
// hook at the start, no room for the range search, strains at and below the floor, a short
// grid, a size below 15 angstroms, and the voluminous lines.
#include "sizestrain/effective_size.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "control/run_state.h"
#include "support/run_state_fixture.h"

namespace granul::test {
namespace {

// Subset 1 of reflections 111 and 222 with A(L(n)) = a(n) and EPSL(n) = e(n), n = 1..NSTOK.
std::unique_ptr<RunState> with_curve(int NSTOK, const std::function<float(int)>& a,
                                     const std::function<float(int)>& e) {
  auto rs = state_with_report();
  rs->FOUR.NSTOK = NSTOK;
  for (int n = 1; n <= NSTOK; ++n) {
    rs->SZDATA.AL(n) = a(n);
    rs->EMERG.EPSL(n) = e(n);
  }
  rs->EMERGC.LABELS(1, 1) = "   1   1   1";
  rs->EMERGC.LABELS(2, 1) = "   2   2   2";
  rs->EMERG.NSUBS = 1;
  rs->EMERG.NSUB(1) = 2;
  rs->EMERG.ISUB(1, 1) = 1;
  rs->EMERG.ISUB(2, 1) = 2;
  rs->EMERG.ISET = 1;
  rs->CINPT.TTLREF = "REFTTL";
  rs->CINPT.TTLBRD = "BROTTL";
  return rs;
}

TEST(Deff, StraightCurveFitsAllPointsAndPrintsTheBlock) {
  // A = 1 - 0.002 L: every segment slope equal, no side stops on a slope test: IS 1, IE 120,
  // intercept on the L axis 500. Strains 1.0E-3 at every L > 0: the average over 2..50.
  auto rs = with_curve(
      120, [](int n) { return 1.0f - 0.002f * 10.0f * static_cast<float>(n - 1); },
      [](int n) { return n == 1 ? 0.0f : 1.0E-3f; });
  DEFF(WarrenContext::of(*rs));
  EXPECT_EQ(rs->units.lines(6), (std::vector<std::string>{
                                    "",
                                    " ******** WARREN-AVERBACH RESULT *********************",
                                    " ***EFFECTIVE CRYSTALLITE SIZE       500.0 ANGSTROMS**",
                                    " ***USING POINTS   1 TO 120 IN A(L) CURVE",
                                    " ***AVERAGE STRAIN VALUE IN SIZE RANGE   0.1000E-02 *****",
                                    " ***FROM INTERVAL   2 TO  50, STEP LENGTH  10.0 ANGSTROMS**",
                                    " ***STRAIN AT L =  50 ANG   0.1000E-02",
                                    " ***STRAIN AT L = 100 ANG   0.1000E-02",
                                    " ***STRAIN AT L = 200 ANG   0.1000E-02",
                                    " NUMBER OF COEFFICIENTS =  120 FOR       REFTTL/      BROTTL",
                                    " ***OF REFLECTIONS....",
                                    "     1   1   1",
                                    "     2   2   2",
                                }));
  EXPECT_NEAR(rs->SZDATA.DSIZE, 500.0f, 0.05f);
}

TEST(Deff, RangeSearchCases) {
  struct Case {
    const char* name;
    int NSTOK;
    std::vector<float> a;  // A(L) from L = 0; the rest of the table stays 0
    int IS, IE;
    float DSIZE;
  };
  const Case cases[] = {
      // A hook: A(2) > A(1), so I0 = 2 and the steepest segment is the second (-0.01/A).
      // Right side: |D(3)| = 0.007 goes on, |D(4)| = 0.004 < 0.006 stops at 4; the left side
      // stops at once on I0. Fit over L = 0..30 of 1, 1.01, 0.91, 0.84: slope -0.0058,
      // intercept 1.027, size 177.07.
      {"hook at the start",
       10,
       {1.0f, 1.01f, 0.91f, 0.84f, 0.80f, 0.78f, 0.77f, 0.76f, 0.75f, 0.74f},
       1,
       4,
       177.07f},
      // NSTOK 1: the repeat count 1/2 - 1 + 1 is 0, no search: IS 1, IE max(3, 1) = 3 over
      // A = 1, 0, 0 at L = 0, 10, 20: slope -0.05, intercept 5/6, size 16.67.
      {"no room for the search", 1, {1.0f}, 1, 3, 16.667f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rs = with_curve(
        c.NSTOK, [&](int n) { return c.a[static_cast<std::size_t>(n - 1)]; },
        [](int) { return 0.0f; });
    DEFF(WarrenContext::of(*rs));
    ASSERT_EQ(rs->results.subsets.size(), 1u);
    const SubsetResult& r = rs->results.subsets[0];
    EXPECT_EQ(r.IS, c.IS);
    EXPECT_EQ(r.IE, c.IE);
    EXPECT_NEAR(r.DSIZE, c.DSIZE, 0.01f);
  }
}

TEST(Deff, StrainsAtTheFloorOnAShortGridAndBelowFifteenAngstroms) {
  struct Case {
    const char* name;
    int NSTOK;
    std::function<float(int)> a, e;
    std::string average, interval, s200;
  };
  const auto straight = [](int n) { return 1.0f - 0.002f * 10.0f * static_cast<float>(n - 1); };
  const Case cases[] = {
      // every strain at the floor: nothing counted, the average is 0.
      {"strains at the floor", 120, straight, [](int) { return 1.0E-6f; },
       " ***AVERAGE STRAIN VALUE IN SIZE RANGE   0.0000E+00 *****",
       " ***FROM INTERVAL   2 TO  50, STEP LENGTH  10.0 ANGSTROMS**",
       " ***STRAIN AT L = 200 ANG   0.1000E-05"},
      // NSTOK 16: EPSL(21) was never computed and holds 0; IT = min(50, 16).
      {"sixteen coefficients", 16, straight, [](int n) { return n <= 16 ? 2.0E-3f : 0.0f; },
       " ***AVERAGE STRAIN VALUE IN SIZE RANGE   0.2000E-02 *****",
       " ***FROM INTERVAL   2 TO  16, STEP LENGTH  10.0 ANGSTROMS**",
       " ***STRAIN AT L = 200 ANG   0.0000E+00"},
      // A = 1 - L/12 over L = 0, 10, 20, then level: the right side stops at the level part,
      // the line through the three points meets the L axis at 12 (below 15): IT = 1.
      {"size below fifteen angstroms", 120,
       [](int n) { return 1.0f - static_cast<float>(std::min(n - 1, 2)) * 10.0f / 12.0f; },
       [](int) { return 3.0E-3f; }, " ***AVERAGE STRAIN VALUE IN SIZE RANGE   0.0000E+00 *****",
       " ***FROM INTERVAL   2 TO   1, STEP LENGTH  10.0 ANGSTROMS**",
       " ***STRAIN AT L = 200 ANG   0.3000E-02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rs = with_curve(c.NSTOK, c.a, c.e);
    DEFF(WarrenContext::of(*rs));
    const std::vector<std::string>& lines = rs->units.lines(6);
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[4], c.average);
    EXPECT_EQ(lines[5], c.interval);
    EXPECT_EQ(lines[8], c.s200);
  }
}

TEST(Deff, VoluminousOutputAddsTheLineAndTheCoefficientTable) {
  auto rs = with_curve(
      13, [](int n) { return 1.0f - 0.002f * 10.0f * static_cast<float>(n - 1); },
      [](int) { return 0.0f; });
  rs->IO.LVOLUM = 1;
  DEFF(WarrenContext::of(*rs));
  const std::vector<std::string>& lines = rs->units.lines(6);
  ASSERT_EQ(lines.size(), 13u + 4u);  // the block, two lines and two table lines
  EXPECT_EQ(lines[13],
            "0 INTERCEPT ON A AXIS   1.000 INTERCEPT ON L AXIS   500.0 SLOPE OF L-S LINE "
            " -0.0020 STEP SIZE, ANGS. 10.00");
  EXPECT_EQ(lines[14], " A(L) COEFFICIENTS ");
  EXPECT_EQ(lines[15].substr(0, 21), "   1 1.0000  2 0.9800");
  EXPECT_EQ(lines[15].size(), 1u + 12u * 10u);
  EXPECT_EQ(lines[16], "  13 0.7600");
}

}  // namespace
}  // namespace granul::test
