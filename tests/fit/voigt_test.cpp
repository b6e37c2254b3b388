// The Faddeeva function against erfc and Dawson's integral on the axes, and the Voigt against
// a numerical convolution of its Gauss and Cauchy parts.
#include "fit/voigt.h"

#include <gsl/gsl_sf_dawson.h>
#include <gsl/gsl_sf_erf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/synthetic_specimen.h"

namespace granul {
namespace {

// On the imaginary axis w(iy) = exp(y^2) erfc(y); on the real axis w(x) = exp(-x^2) +
// 2i/sqrt(pi) D(x), D Dawson's integral. Both sides of the switch to the continued fraction.
TEST(Faddeeva, MatchesErfcAndDawsonOnTheAxes) {
  for (double y = 0; y < 12; y += 0.05) {
    SCOPED_TRACE(y);
    const double expected = std::exp(y * y) * gsl_sf_erfc(y);
    EXPECT_NEAR(faddeeva({0, y}).real(), expected, 1e-12 * expected);
    EXPECT_NEAR(faddeeva({0, y}).imag(), 0, 1e-15);
  }
  for (double x = 0; x < 20; x += 0.05) {
    SCOPED_TRACE(x);
    const std::complex<double> w = faddeeva({x, 0});
    EXPECT_NEAR(w.real(), std::exp(-x * x), 1e-13);
    const double dawson = 2 / std::sqrt(std::numbers::pi) * gsl_sf_dawson(x);
    EXPECT_NEAR(w.imag(), dawson, 1e-12 * std::abs(dawson) + 1e-16);
  }
}

// Cases from nearly Gauss to nearly Cauchy, at the centre, in the wings and far out.
TEST(Voigt, EqualsTheNumericalConvolution) {
  struct Case {
    double cauchy, gauss;
  };
  for (const Case c :
       {Case{0.01, 0.2}, Case{0.1, 0.1}, Case{0.3, 0.05}, Case{0.05, 0.5}, Case{1.0, 0.002}}) {
    for (double x : {0.0, 0.03, 0.1, 0.4, 2.0, 15.0}) {
      SCOPED_TRACE(testing::Message() << c.cauchy << " " << c.gauss << " at " << x);
      const double expected = test::numerical_voigt(x, c.cauchy, c.gauss);
      EXPECT_NEAR(voigt(x, c.cauchy, c.gauss).value, expected, 1e-9 * expected + 1e-14);
    }
  }
}

// The two limits: no Gauss part gives the Cauchy profile, no Cauchy part the Gauss profile.
TEST(Voigt, ReducesToItsParts) {
  for (double x : {0.0, 0.05, 0.3, 3.0}) {
    const double u = std::numbers::pi * x / 0.2;
    EXPECT_NEAR(voigt(x, 0.2, 0).value, 1 / (0.2 * (1 + u * u)), 1e-10 / (1 + u * u));
    EXPECT_NEAR(voigt(x, 0, 0.2).value, std::exp(-std::numbers::pi * x * x / 0.04) / 0.2, 1e-12);
  }
}

// The analytic derivatives against central differences of the values.
TEST(Voigt, DerivativesMatchDifferences) {
  const double h = 1e-6;
  for (double x : {-0.2, 0.0, 0.07, 0.5, 9.0}) {
    SCOPED_TRACE(x);
    const double c = 0.08, g = 0.12;
    const VoigtValue v = voigt(x, c, g);
    auto diff = [&](auto f) { return (f(h) - f(-h)) / (2 * h); };
    const double scale = std::abs(v.value) / 0.1;
    EXPECT_NEAR(v.d_x, diff([&](double d) { return voigt(x + d, c, g).value; }), 1e-6 * scale);
    EXPECT_NEAR(v.d_cauchy, diff([&](double d) { return voigt(x, c + d, g).value; }), 1e-6 * scale);
    EXPECT_NEAR(v.d_gauss, diff([&](double d) { return voigt(x, c, g + d).value; }), 1e-6 * scale);
  }
}

// Olivero and Longbothum's FWHM at the limits: 2 beta_C / pi and 2 beta_G sqrt(ln 2 / pi).
// The far tail's series against the Voigt made from the Faddeeva function, from nearly Cauchy
// to nearly Gauss, at the series' reach and beyond: within 1e-10 of the Voigt, or of the
// Faddeeva function's own accuracy there (1e-13 of |w|, which is 1 / (pi x) in the Voigt's
// units, where Re w is far smaller). Its derivatives against central differences of the
// series: the Voigt's own derivatives lose digits to cancellation that far out.
TEST(VoigtTail, EqualsTheVoigtBeyondItsReach) {
  for (const double share : {0.001, 0.05, 0.3, 0.5, 0.7, 0.95, 0.999}) {
    const double cauchy = 0.2 * share, gauss = 0.2 * (1 - share);
    const auto series = [](double c, double g) {
      VoigtTail t;
      t.add(1, c, g, 1, 1);
      return t;
    };
    const VoigtTail tail = series(cauchy, gauss);
    for (const double beyond : {1.0, 1.3, 2.0, 5.0, 30.0}) {
      const double x = beyond * VoigtTail::reach(cauchy, gauss);
      SCOPED_TRACE(testing::Message() << "share " << share << " x " << x);
      const double want = voigt(x, cauchy, gauss).value;
      const VoigtValue got = tail.at(x);
      EXPECT_NEAR(got.value, want, 1e-10 * want + 1e-13 / (std::numbers::pi * x));
      EXPECT_EQ(tail.value(x), got.value);
      EXPECT_EQ(tail.at(-x).value, got.value);
      const double h = 1e-5;
      const double dx = (tail.value(x * (1 + h)) - tail.value(x * (1 - h))) / (2 * h * x);
      const double dc = (series(cauchy * (1 + h), gauss).value(x) -
                         series(cauchy * (1 - h), gauss).value(x)) / (2 * h * cauchy);
      const double dg = (series(cauchy, gauss * (1 + h)).value(x) -
                         series(cauchy, gauss * (1 - h)).value(x)) / (2 * h * gauss);
      EXPECT_NEAR(got.d_x, dx, 1e-7 * std::abs(dx));
      EXPECT_NEAR(got.d_cauchy, dc, 1e-7 * std::abs(dc));
      EXPECT_NEAR(got.d_gauss, dg, 1e-7 * std::abs(dg) + 1e-9 * got.value / gauss);
    }
  }
}

// Weighted Voigts of one centre add up, and the slopes carry the derivatives over to the
// parameter the breadths follow: two Voigts whose breadths are 2 and 3 times a parameter's.
TEST(VoigtTail, SumsWeightedVoigtsWithTheirSlopes) {
  VoigtTail tail, a, b;
  tail.add(0.3, 0.05, 0.02, 2, 3);
  tail.add(0.7, 0.01, 0.08, 2, 3);
  a.add(1, 0.05, 0.02, 1, 1);
  b.add(1, 0.01, 0.08, 1, 1);
  const double x = 2.0;
  const VoigtValue got = tail.at(x), va = a.at(x), vb = b.at(x);
  EXPECT_NEAR(got.value, 0.3 * voigt(x, 0.05, 0.02).value + 0.7 * voigt(x, 0.01, 0.08).value,
              1e-10 * got.value);
  EXPECT_NEAR(got.d_x, 0.3 * va.d_x + 0.7 * vb.d_x, 1e-14 * std::abs(got.d_x));
  EXPECT_NEAR(got.d_cauchy, 2 * (0.3 * va.d_cauchy + 0.7 * vb.d_cauchy), 1e-14 * got.d_cauchy);
  EXPECT_NEAR(got.d_gauss, 3 * (0.3 * va.d_gauss + 0.7 * vb.d_gauss),
              1e-14 * std::abs(got.d_gauss));
}

TEST(Voigt, FwhmAtTheLimits) {
  EXPECT_NEAR(voigt_fwhm(0.3, 0), 0.6 / std::numbers::pi, 2e-4 * 0.2);
  EXPECT_NEAR(voigt_fwhm(0, 0.3), 0.6 * std::sqrt(std::numbers::ln2 / std::numbers::pi), 1e-12);
}

}  // namespace
}  // namespace granul

namespace granul {
namespace {

// A Gauss breadth far below the Cauchy one: to order (beta_G / beta_C)^2 the Voigt is the
// Cauchy profile L widened as by heat flow, dV/d beta_G = (beta_G / (2 pi)) L'' (the Gauss
// variance is beta_G^2 / (2 pi), and dV/d variance = V'' / 2), and dV/dx = L'. With
// L = (1/c) / (1 + a x^2), a = (pi / c)^2: L' = -2 a x / (c (1 + a x^2)^2) and
// L'' = (6 a^2 x^2 - 2 a) / (c (1 + a x^2)^3).
TEST(Voigt, DerivativesOfANearlyCauchyProfile) {
  const double c = 0.11, a = std::pow(std::numbers::pi / c, 2);
  for (double ratio : {1e-3, 1e-4, 1e-5, 1e-6}) {
    for (double x : {0.0, 0.3 * c, 2 * c, 30 * c}) {
      SCOPED_TRACE(testing::Message() << "gauss/cauchy " << ratio << " x " << x);
      const double g = ratio * c, q = 1 + a * x * x;
      const VoigtValue v = voigt(x, c, g);
      const double second = (6 * a * a * x * x - 2 * a) / (c * q * q * q);
      const double first = -2 * a * x / (c * q * q);
      EXPECT_NEAR(v.d_gauss, g / (2 * std::numbers::pi) * second,
                  1e-4 * std::abs(g * second) + 1e-12);
      EXPECT_NEAR(v.d_x, first, 1e-6 * std::abs(first) + 1e-9);
    }
  }
}

}  // namespace
}  // namespace granul
