// SOLVE: the two-point line, the weighted fit with its variances and floors, and the caution
// line for a strongly correlated slope and intercept.
#include "profile/least_squares.h"
#include "support/run_state_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace granul {
namespace {

constexpr const char* CAUTION =
    " CAUTION - THE SLOPE AND INTERCEPT OF A LEAST-SQUARES LINE ARE HIGHLY CORRELATED.";

struct Fit {
  float slope = -9, cept = -9, vslope = -9, vcept = -9;
  std::vector<std::string> report;
};

Fit fit(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& v) {
  auto rs = test::state_with_report();
  Table<float, 100> tx, ty, tv;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const int k = static_cast<int>(i) + 1;
    tx(k) = x[i];
    ty(k) = y[i];
    tv(k) = v[i];
  }
  Fit f;
  SOLVE(rs->out, tx, ty, tv, static_cast<int>(x.size()), f.slope, f.cept, f.vslope, f.vcept);
  f.report = rs->units.lines(6);
  return f;
}

TEST(Solve, TwoPointsGiveTheLineThroughThemWhateverTheVariances) {
  // (0, 1) and (2, 5): slope 4/2, intercept 1; no weights, no variances.
  const Fit f = fit({0, 2}, {1, 5}, {7, 0.5f});
  EXPECT_EQ(f.slope, 2.0f);
  EXPECT_EQ(f.cept, 1.0f);
  EXPECT_EQ(f.vslope, 0.0f);
  EXPECT_EQ(f.vcept, 0.0f);
  EXPECT_TRUE(f.report.empty());
}

TEST(Solve, TwoPointsWithEqualAbscissaeDivideByTheFloor) {
  // d = 0 counts as positive: slope (3 - 2) / 1e-18, intercept 3 - 1 * slope.
  const Fit f = fit({1, 1}, {3, 2}, {1, 1});
  EXPECT_FLOAT_EQ(f.slope, 1.0e18f);
  EXPECT_FLOAT_EQ(f.cept, 3.0f - 1.0e18f);
}

TEST(Solve, WeightedFitOfPointsOnALineIsExact) {
  // Four points on y = 3x - 1 with unequal variances: chi-square 0, so both variances 0.
  const Fit f = fit({-1, 0, 2, 5}, {-4, -1, 5, 14}, {1, 2, 0.5f, 4});
  EXPECT_NEAR(f.slope, 3.0f, 1e-6);
  EXPECT_NEAR(f.cept, -1.0f, 1e-6);
  EXPECT_NEAR(f.vslope, 0.0f, 1e-10);
  EXPECT_NEAR(f.vcept, 0.0f, 1e-10);
  EXPECT_TRUE(f.report.empty());
}

TEST(Solve, WeightedFitGivesTheParameterVariancesAndTheCaution) {
  // By hand, unit variances, y = (0, 2, 1):
  //  x = (-1, 0, 1): S 3, Sx 0, Sxx 2, Sy 3, Sxy 1, D 6; slope 1/2, intercept 1; residuals
  //    -0.5, 1, -0.5, chi2 1.5 = s2; VSLOPE 1.5 * 3/6, VCEPT 1.5 * 2/6; covariance 0.
  //  x = (-3, -2, -1): S 3, Sx -6, Sxx 14, Sy 3, Sxy -5, D 6; slope 1/2, intercept 2; the same
  //    residuals, s2 1.5; VSLOPE 0.75, VCEPT 1.5 * 14/6 = 3.5; covariance -s2 Sx/D = 1.5.
  //  x = (1, 2, 3): Sx +6, so the covariance is -1.5: a signed test gives no caution.
  struct Case {
    const char* name;
    std::vector<float> x;
    float slope, cept, vslope, vcept;
    bool caution;
  };
  const Case cases[] = {
      {"centred abscissae", {-1, 0, 1}, 0.5f, 1.0f, 0.75f, 0.5f, false},
      {"negative abscissae", {-3, -2, -1}, 0.5f, 2.0f, 0.75f, 3.5f, true},
      {"positive abscissae", {1, 2, 3}, -0.5f, 2.0f, 0.75f, 3.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For x = (1, 2, 3) the points (1, 0), (2, 2), (3, 1) mirror the negative case.
    const std::vector<float> y =
        c.x[0] > 0 ? std::vector<float>{1, 2, 0} : std::vector<float>{0, 2, 1};
    const Fit f = fit(c.x, y, {1, 1, 1});
    EXPECT_NEAR(f.slope, c.slope, 1e-6);
    EXPECT_NEAR(f.cept, c.cept, 1e-6);
    EXPECT_NEAR(f.vslope, c.vslope, 1e-6);
    EXPECT_NEAR(f.vcept, c.vcept, 1e-6);
    if (c.caution) {
      ASSERT_EQ(f.report.size(), 2u);
      EXPECT_EQ(f.report[0], "");
      EXPECT_EQ(f.report[1], CAUTION);
    } else {
      EXPECT_TRUE(f.report.empty());
    }
  }
}

TEST(Solve, EqualAbscissaeKeepTheDeterminantFinite) {
  // x all 1, y = 1, 2, 3: D = 3 * 3 - 3^2 = 0, floored to 1e-24; both numerators vanish, so
  // slope and intercept are 0; chi2 = 14, so the variances are 14 * 3e24, large but finite.
  const Fit f = fit({1, 1, 1}, {1, 2, 3}, {1, 1, 1});
  EXPECT_EQ(f.slope, 0.0f);
  EXPECT_EQ(f.cept, 0.0f);
  EXPECT_FLOAT_EQ(f.vslope, 4.2e25f);
  EXPECT_FLOAT_EQ(f.vcept, 4.2e25f);
}

TEST(Solve, FewerThanTwoPointsGiveALevelLine) {
  const Fit one = fit({4}, {7}, {1});
  EXPECT_EQ(one.slope, 0.0f);
  EXPECT_EQ(one.cept, 7.0f);
  EXPECT_EQ(one.vslope, 0.0f);
  const Fit none = fit({}, {}, {});
  EXPECT_EQ(none.slope, 0.0f);
  EXPECT_EQ(none.cept, 0.0f);
  EXPECT_TRUE(one.report.empty());
}

}  // namespace
}  // namespace granul
