// The odd remainder made without its breadth derivatives has the same values, and its
// derivatives, made through the same transforms, match differences of those values.
#include "fit/odd_remainder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace granul {
namespace {

// Instrument FWHM about 0.07 degrees, asymmetry -0.15; a specimen line from narrower than the
// instrument's to ten times broader.
const LineWidths INSTRUMENT{0.05, 0.03, -0.15};

TEST(OddRemainder, ValuesAloneAndDerivativesAgreeWithTheValues) {
  const SplitPseudoVoigt shape(INSTRUMENT);
  for (const auto& [cauchy, gauss] : {std::pair{0.02, 0.01}, {0.1, 0.08}, {0.6, 0.3}}) {
    const OddRemainder full(shape, cauchy, gauss), alone(shape, cauchy, gauss, false);
    const double h = 1e-6;
    const OddRemainder c_up(shape, cauchy + h, gauss, false), c_down(shape, cauchy - h, gauss, false);
    const OddRemainder g_up(shape, cauchy, gauss + h, false), g_down(shape, cauchy, gauss - h, false);
    double peak = 0;
    for (double x = -1; x <= 1; x += 0.01) peak = std::max(peak, std::abs(full.at(x).d_cauchy));
    for (const double x : {-2.0, -0.5, -0.1, -0.02, 0.0, 0.03, 0.2, 0.7, 3.0}) {
      SCOPED_TRACE(testing::Message() << cauchy << " " << gauss << " at " << x);
      const RemainderValue f = full.at(x), a = alone.at(x);
      EXPECT_EQ(a.value, f.value);
      EXPECT_EQ(a.d_x, f.d_x);
      EXPECT_EQ(a.d_cauchy, 0);
      EXPECT_EQ(a.d_gauss, 0);
      // A grid's step follows the narrower width, so the differences also hold how the
      // discretisation moves with the breadth: within 2e-3 of the derivatives' largest value
      // (a wrong kernel is off by its whole size).
      EXPECT_NEAR(f.d_cauchy, (c_up.at(x).value - c_down.at(x).value) / (2 * h), 2e-3 * peak);
      EXPECT_NEAR(f.d_gauss, (g_up.at(x).value - g_down.at(x).value) / (2 * h), 2e-3 * peak);
    }
  }
}

}  // namespace
}  // namespace granul
