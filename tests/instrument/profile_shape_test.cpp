// The split pseudo-Voigt: unit area and the FWHM it is built for whatever its asymmetry, the
// pure Gaussian and Lorentzian ends of the mixing, the widths of a law, the K-alpha2 angle.
#include "instrument/profile_shape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace granul {
namespace {

// Trapezoid sum over +-reach degrees in fine steps.
double area(const SplitPseudoVoigt& p, double reach) {
  const int n = 400000;
  const double h = 2 * reach / n;
  double s = 0.5 * (p(-reach) + p(reach));
  for (int i = 1; i < n; ++i) s += p(-reach + i * h);
  return s * h;
}

// The distance between the two half-maximum points, found by bisection on each side.
double measured_fwhm(const SplitPseudoVoigt& p) {
  const double half = 0.5 * p(0);
  auto cross = [&](double sign) {
    double in = 0, out = sign * 10 * p.fwhm();
    for (int i = 0; i < 100; ++i) {
      const double mid = 0.5 * (in + out);
      (p(mid) > half ? in : out) = mid;
    }
    return in;
  };
  return cross(1) - cross(-1);
}

TEST(SplitPseudoVoigt, UnitAreaAndItsFwhmAtAnyAsymmetry) {
  struct Case {
    LineWidths w;
    double reach;  // degrees; the Lorentzian tail beyond 2000 FWHM holds about 0.03 % of it
  };
  const Case cases[] = {{{0.05, 0.0, 0.0}, 1.0},
                        {{0.0, 0.05, 0.0}, 100.0},
                        {{0.05, 0.04, -0.35}, 100.0},
                        {{0.04, 0.10, 0.09}, 200.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w.gauss << " " << c.w.lorentz << " " << c.w.asym);
    const SplitPseudoVoigt p(c.w);
    // Beyond +-R the Lorentzian part of a half of FWHM F and height h holds h eta F^2 / (4R).
    const double f1 = p.fwhm() * (1 - c.w.asym), f2 = p.fwhm() * (1 + c.w.asym);
    const double tail = p(0) * p.eta() * (f1 * f1 + f2 * f2) / (4 * c.reach);
    EXPECT_NEAR(area(p, c.reach) + tail, 1.0, 1e-6);
    EXPECT_NEAR(measured_fwhm(p), p.fwhm(), 1e-9);
  }
}

TEST(SplitPseudoVoigt, PureWidthsGiveThePureShapes) {
  // Only a Gaussian width: eta 0 and H = G; only a Lorentzian: eta = 1.36603 - 0.47719 +
  // 0.11116 = 1 and H = L.
  const SplitPseudoVoigt g({0.08, 0, 0}), l({0, 0.08, 0});
  EXPECT_DOUBLE_EQ(g.eta(), 0.0);
  EXPECT_NEAR(g.fwhm(), 0.08, 1e-12);
  EXPECT_NEAR(l.eta(), 1.0, 1e-12);
  EXPECT_NEAR(l.fwhm(), 0.08, 1e-12);
  // The Gaussian's height 2 sqrt(ln 2 / pi) / H.
  EXPECT_NEAR(g(0), 2 * std::sqrt(std::log(2.0) / M_PI) / 0.08, 1e-9);
}

TEST(WidthLaw, WidthsAtAnAngle) {
  const WidthLaw law{0.004, -0.002, 0.003, 0.05, 0.01, {0.02, 0.3, -0.2}};
  // At 2-theta 90: tan 45 = 1, cos 45 = 1/sqrt 2, t = 0.
  EXPECT_NEAR(gauss_fwhm_squared(law, 90), 0.004 - 0.002 + 0.003, 1e-15);
  EXPECT_NEAR(lorentz_fwhm(law, 90), 0.05 + 0.01 * std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(asymmetry(law, 90), 0.02, 1e-15);
  // At 2-theta 45: t = -0.5.
  EXPECT_NEAR(asymmetry(law, 45), 0.02 - 0.15 - 0.05, 1e-15);
  const WidthLaw negative{0, 0, -1e-4, 0, 0, {0, 0, 0}};
  EXPECT_EQ(widths_at(negative, 40).gauss, 0.0);
}

TEST(Doublet, KAlpha2AtItsOwnBraggAngleWithItsRatio) {
  const Radiation cu{1.5405929, 1.5444274, 0.5};
  // sin(theta2) = sin(15 degrees) 1.5444274 / 1.5405929.
  const double expected = 2 * std::asin(std::sin(M_PI / 12) * 1.5444274 / 1.5405929) * 180 / M_PI;
  EXPECT_NEAR(ka2_position(cu, 30.0), expected, 1e-12);
  EXPECT_EQ(ka2_position(cu, 179.9), 180.0);
  const SplitPseudoVoigt p({0.05, 0.03, 0});
  const double tt2 = ka2_position(cu, 30.0);
  EXPECT_NEAR(doublet_value(p, 0.5, 30.0, tt2, tt2), p(tt2 - 30.0) + 0.5 * p(0), 1e-12);
}

}  // namespace
}  // namespace granul
