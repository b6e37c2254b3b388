// Rachinger stripping on a synthetic doublet whose K-alpha1 component is known.
#include "import/ka2.h"

#include <gtest/gtest.h>

#include <cmath>

namespace granul {
namespace {

constexpr double RAD = 3.14159265358979323846 / 180.0;
constexpr double KA1 = 1.5405929, KA2 = 1.5444274;

// A pseudo-Voigt K-alpha1 line at 2t0 on a flat background, degrees 2-theta.
double line(double tt, double centre) {
  const double w = 0.08, x = (tt - centre) / w;  // half width at half maximum
  return 1000.0 * (0.5 / (1 + x * x) + 0.5 * std::exp(-std::log(2.0) * x * x));
}

// Where the K-alpha1 line of the crystallites that diffract K-alpha2 at 2t lies: the same d,
// sin t1 = sin t2 lambda1 / lambda2. The K-alpha2 line is the K-alpha1 line seen through this
// map, so it lies higher and, at high angles, is wider.
double ka1_position(double tt) { return 2 * std::asin(std::sin(0.5 * tt * RAD) * KA1 / KA2) / RAD; }

TEST(Ka2Stripping, LeavesTheKa1LineOfADoubletWithinOnePercent) {
  for (const double centre : {38.0, 80.0, 140.0}) {
    SCOPED_TRACE(centre);
    const double ratio = 0.5, background = 30.0, step = 0.005;
    MeasuredPattern p;
    std::vector<double> ka1;
    for (double tt = centre - 2.0; tt <= centre + 2.5; tt += step) {
      p.two_theta.push_back(tt);
      // Background splits like the lines: background/(1+R) under K-alpha1, R times that under
      // K-alpha2.
      ka1.push_back(line(tt, centre) + background / (1 + ratio));
      p.y.push_back(line(tt, centre) + ratio * line(ka1_position(tt), centre) + background);
    }
    strip_ka2(p, KA1, KA2, ratio);
    double ka2_area = 0, residual = 0;
    for (std::size_t i = 0; i < p.y.size(); ++i) {
      ka2_area += ratio * line(ka1_position(p.two_theta[i]), centre) * step;
      residual += std::fabs(p.y[i] - ka1[i]) * step;
    }
    EXPECT_LT(residual, 0.01 * ka2_area) << "K-alpha2 area " << ka2_area;
  }
}

TEST(Ka2Stripping, EachMeasuredRunIsStrippedOnItsOwn) {
  // Two runs with a gap: the second starts again from its own steady background.
  MeasuredPattern p;
  for (int i = 0; i < 50; ++i) {
    p.two_theta.push_back(20 + 0.01 * i);
    p.y.push_back(90);
  }
  for (int i = 0; i < 50; ++i) {
    p.two_theta.push_back(30 + 0.01 * i);
    p.y.push_back(30);
  }
  strip_ka2(p, KA1, KA2, 0.5);
  for (std::size_t i = 0; i < 50; ++i) EXPECT_NEAR(p.y[i], 60, 1e-9) << i;    // 90/1.5
  for (std::size_t i = 50; i < 100; ++i) EXPECT_NEAR(p.y[i], 20, 1e-9) << i;  // 30/1.5
}

}  // namespace
}  // namespace granul
