// The Warren-Averbach analysis on coefficient tables made for the test: the interpolation of
// a coefficient between harmonics, the intercept and the strain of two orders, the floor of a
// rising line, the coefficients past the table, and which subsets DRIVER analyses.
#include "sizestrain/warren.h"

#include <gtest/gtest.h>

#include <cmath>

#include "control/run_state.h"
#include "support/run_state_fixture.h"

namespace granul::test {
namespace {

// Reflections 1..n with (1/d)**2 of x[i] and scan span `span` (1/angstrom), NSTOK 120.
std::unique_ptr<RunState> with_reflections(const std::vector<float>& x, float span) {
  auto rs = state_with_report();
  for (std::size_t i = 0; i < x.size(); ++i) {
    const int r = static_cast<int>(i) + 1;
    rs->EMERG.S2REF(r) = x[i];
    rs->SZDATA.SSPAN(r) = span;
    rs->EMERGC.LABELS(r, 1) = "   1   1   " + std::to_string(r);
  }
  return rs;
}

void subset(RunState& rs, int s, const std::vector<int>& members) {
  rs.EMERG.NSUBS = std::max(rs.EMERG.NSUBS, s);
  rs.EMERG.NSUB(s) = static_cast<int>(members.size());
  for (std::size_t m = 0; m < members.size(); ++m) {
    rs.EMERG.ISUB(static_cast<int>(m) + 1, s) = members[m];
  }
}

TEST(Warren, InterpolatedCoefficientIsTheInterceptOfEqualOrders) {
  // SSPAN 0.0625 and L = 20 (n = 3): T = 1.25, A = 0.75 FCTAB(2) + 0.25 FCTAB(3) = 0.7 for
  // both members, so the line is level at 0.7 and the strain is at its floor.
  auto rs = with_reflections({0.1f, 0.4f}, 0.0625f);
  for (int r : {1, 2}) {
    rs->FOUR.FCTAB(2, r) = 0.8f;
    rs->FOUR.FCTAB(3, r) = 0.4f;
  }
  subset(*rs, 1, {1, 2});
  rs->EMERG.ISET = 1;
  WARREN(WarrenContext::of(*rs));
  EXPECT_FLOAT_EQ(rs->SZDATA.AL(3), 0.7f);
  EXPECT_FLOAT_EQ(rs->EMERG.EPSL(3), 1.0E-6f);
  EXPECT_EQ(rs->SZDATA.AL(1), 1.0f);
  EXPECT_EQ(rs->EMERG.EPSL(1), 0.0f);
  EXPECT_TRUE(rs->units.lines(6).empty());  // the analysis writes nothing itself
}

TEST(Warren, TwoOrdersGiveSizeCoefficientAndStrain) {
  // SSPAN 0.1: L = 10 falls on harmonic 1 exactly (FCTAB(2)). A = 0.9 at x = 0.1 and 0.6 at
  // x = 0.4: slope -1, intercept 1.0; <e**2> = 1 / (1.0 * 100 * 2 pi**2) = 5.0660E-4.
  auto rs = with_reflections({0.1f, 0.4f}, 0.1f);
  rs->FOUR.FCTAB(2, 1) = 0.9f;
  rs->FOUR.FCTAB(2, 2) = 0.6f;
  subset(*rs, 1, {1, 2});
  rs->EMERG.ISET = 1;
  WARREN(WarrenContext::of(*rs));
  EXPECT_NEAR(rs->SZDATA.AL(2), 1.0f, 1e-6);
  EXPECT_NEAR(rs->EMERG.EPSL(2), std::sqrt(1.0 / (100.0 * 2.0 * M_PI * M_PI)), 1e-6);
}

TEST(Warren, CoefficientsPastTheTableCountAsZero) {
  // SSPAN 0.5: at L = 1190 (n = 120) T = 595, far past the 120 coefficients. Every length
  // past harmonic 119 reads zeros, which gives the level line at 0 (the numerator floored to
  // 1.0E-6 over the determinant -0.09 of x = 0.1, 0.4).
  auto rs = with_reflections({0.1f, 0.4f}, 0.5f);
  for (int k = 1; k <= 120; ++k) {
    rs->FOUR.FCTAB(k, 1) = 1.0f;
    rs->FOUR.FCTAB(k, 2) = 1.0f;
  }
  subset(*rs, 1, {1, 2});
  rs->EMERG.ISET = 1;
  WARREN(WarrenContext::of(*rs));
  // L = 230 (n = 24): T = 115, harmonics 115 and 116 (coefficients 116, 117): still 1.
  EXPECT_NEAR(rs->SZDATA.AL(24), 1.0f, 1e-6);
  // L = 240 (n = 25): T = 120, coefficient 121 and 122: zero.
  EXPECT_NEAR(rs->SZDATA.AL(25), 1.0E-6f / -0.09f, 1e-7);
  for (int n = 1; n <= 120; ++n) EXPECT_TRUE(std::isfinite(rs->EMERG.EPSL(n))) << n;
}

TEST(Driver, AnalysesOnlySubsetsOfSeveralReflectionsWhenStrainsAreAsked) {
  struct Case {
    const char* name;
    int LSTRN;
    std::vector<std::vector<int>> subsets;
    std::vector<int> analysed;
  };
  const Case cases[] = {
      {"strains not asked", 0, {{1, 2}}, {}},
      {"one-member subset skipped before the next", 1, {{1}, {1, 2}, {2, 3}}, {2, 3}},
      {"a single reflection", 1, {{1}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rs = with_reflections({0.1f, 0.4f, 0.9f}, 0.1f);
    rs->IO.LSTRN = c.LSTRN;
    rs->FOUR.NSTOK = 30;
    for (std::size_t s = 0; s < c.subsets.size(); ++s) {
      subset(*rs, static_cast<int>(s) + 1, c.subsets[s]);
    }
    DRIVER(WarrenContext::of(*rs));
    std::vector<int> analysed;
    for (const SubsetResult& r : rs->results.subsets) analysed.push_back(r.ISET);
    EXPECT_EQ(analysed, c.analysed);
    if (c.analysed.empty()) {
      EXPECT_TRUE(rs->units.lines(6).empty());
    }
  }
}

}  // namespace
}  // namespace granul::test
