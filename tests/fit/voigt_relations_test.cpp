#include "fit/voigt_relations.h"

#include <gsl/gsl_integration.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace granul::fit {
namespace {

constexpr double PI = std::numbers::pi;

TEST(ReciprocalUnits, PositionAndBreadthAtKnownAngles) {
  // 2-theta 60: sin(30) = 1/2, so s = 1 / lambda; 2-theta 90: cos(45) = sqrt(2)/2.
  EXPECT_NEAR(reciprocal_position(60.0, 1.5405929), 1.0 / 1.5405929, 1e-15);
  double expected = 0.2 * PI / 180.0 * (std::sqrt(2.0) / 2.0) / 1.5405929;
  EXPECT_NEAR(breadth_to_reciprocal(0.2, 90.0, 1.5405929), expected, 1e-17);
  EXPECT_NEAR(breadth_to_degrees(expected, 90.0, 1.5405929), 0.2, 1e-14);
}

TEST(ScaledErfc, MatchesHighPrecisionValuesOnBothSidesOfTheSeriesSwitch) {
  // exp(k^2) erfc(k), 30 digits from mpmath.
  struct Case {
    double k, value;
  };
  for (Case c : {Case{0.0, 1.0}, Case{1.0, 0.427583576155807004410750344491},
                 Case{9.99, 0.0561966407068588213422495549319},
                 Case{10.0, 0.0561409927438225858575173872205},
                 Case{30.0, 0.0187958888614167514971253290494},
                 Case{1000.0, 0.000564189301453387654199745028062}}) {
    SCOPED_TRACE(c.k);
    EXPECT_NEAR(scaled_erfc(c.k) / c.value, 1.0, 4e-16);
  }
}

TEST(VoigtIntegralBreadth, LangfordRelationAndItsLimits) {
  // beta_G = 1 and beta_C = sqrt(pi) k: beta = 1 / erfcx(k), erfcx from mpmath.
  struct Case {
    double beta_c, beta_g, beta;
  };
  for (Case c : {Case{0.886226925452758013649, 1.0, 1.62419308574807066971},
                 Case{1.77245385090551602730, 1.0, 2.33872406651000647661},
                 Case{5.31736155271654808189, 1.0, 5.58655625061681775826},
                 Case{0.003, 0.0, 0.003},  // pure Cauchy
                 Case{0.0, 0.004, 0.004},  // pure Gauss
                 // k = 1e6: beta = beta_C + pi beta_G^2 / (2 beta_C) to 1e-24
                 Case{1.0, 1.0 / (1e6 * std::sqrt(PI)), 1.0 + 0.5e-12}}) {
    SCOPED_TRACE(c.beta_c);
    EXPECT_NEAR(voigt_integral_breadth(c.beta_c, c.beta_g) / c.beta, 1.0, 1e-15);
  }
  // Continuous where the evaluation changes to the series (k = 10).
  double at_switch = 10.0 * std::sqrt(PI);
  EXPECT_NEAR(voigt_integral_breadth(at_switch * (1 - 1e-13), 1.0),
              voigt_integral_breadth(at_switch * (1 + 1e-13), 1.0), 1e-11);
}

TEST(VoigtIntegralBreadth, GradientMatchesCentralDifferences) {
  // Steps in beta_C and in beta_G^2, across the series switch and towards the pure Cauchy.
  struct Case {
    double beta_c, beta_g;
  };
  for (Case c : {Case{0.0, 1.0}, Case{0.5, 1.0}, Case{17.7, 1.0}, Case{17.8, 1.0}, Case{1.0, 1e-3},
                 Case{0.01, 0.002}}) {
    SCOPED_TRACE(c.beta_c);
    auto beta_of = [&](double bc, double bg2) {
      return voigt_integral_breadth(bc, std::sqrt(bg2));
    };
    double bg2 = c.beta_g * c.beta_g;
    double hc = 1e-5 * (c.beta_c + c.beta_g), hg = 1e-5 * bg2;
    double d_c = (beta_of(c.beta_c + hc, bg2) - beta_of(std::fabs(c.beta_c - hc), bg2)) / (2 * hc);
    if (c.beta_c == 0.0) d_c = (beta_of(hc, bg2) - beta_of(0.0, bg2)) / hc;  // one-sided
    double d_g = (beta_of(c.beta_c, bg2 + hg) - beta_of(c.beta_c, bg2 - hg)) / (2 * hg);
    VoigtBreadthGradient g = voigt_integral_breadth_gradient(c.beta_c, c.beta_g);
    EXPECT_NEAR(g.d_cauchy, d_c, 1e-5 * std::fabs(d_c));
    EXPECT_NEAR(g.d_gauss_squared, d_g, 1e-6 * std::fabs(d_g));
  }
  // Pure Cauchy: beta ~ beta_C + pi beta_G^2 / (2 beta_C).
  VoigtBreadthGradient pure = voigt_integral_breadth_gradient(0.02, 0.0);
  EXPECT_DOUBLE_EQ(pure.d_cauchy, 1.0);
  EXPECT_DOUBLE_EQ(pure.d_gauss_squared, PI / (2 * 0.02));
}

// The Voigt of unit area by direct numerical convolution of the Cauchy and the Gauss.
double numerical_voigt(double x, double beta_c, double beta_g) {
  struct Params {
    double x, bc, bg;
  } p{x, beta_c, beta_g};
  gsl_function f;
  f.function = [](double y, void* v) {
    auto* q = static_cast<Params*>(v);
    double u = PI * (q->x - y) / q->bc;
    return std::exp(-PI * y * y / (q->bg * q->bg)) / q->bg / (q->bc * (1 + u * u));
  };
  f.params = &p;
  gsl_integration_workspace* w = gsl_integration_workspace_alloc(1000);
  double result = 0, error = 0;
  gsl_integration_qagi(&f, 0, 1e-13, 1000, w, &result, &error);
  gsl_integration_workspace_free(w);
  return result;
}

double numerical_voigt_fwhm(double beta_c, double beta_g) {
  double half = 0.5 * numerical_voigt(0.0, beta_c, beta_g);
  double low = 0, high = 2 * (beta_c + beta_g);
  for (int i = 0; i < 60; ++i) {
    double mid = 0.5 * (low + high);
    (numerical_voigt(mid, beta_c, beta_g) > half ? low : high) = mid;
  }
  return low + high;  // twice the half width
}

TEST(VoigtFwhm, OliveroLongbothumWithinAQuarterPerMille) {
  for (double beta_c : {0.0, 0.1, 0.425, 1.0, 2.0, 10.0}) {
    SCOPED_TRACE(beta_c);
    double exact =
        beta_c == 0.0 ? 2 * std::sqrt(std::log(2.0) / PI) : numerical_voigt_fwhm(beta_c, 1.0);
    // The approximation's largest error, 0.0237 % near beta_C = 0.43 beta_G (from a Faddeeva FWHM).
    EXPECT_NEAR(voigt_fwhm(beta_c, 1.0) / exact, 1.0, 2.4e-4);
  }
  EXPECT_NEAR(voigt_fwhm(0.3, 0.0), 0.6 / PI,
              1e-5 * 0.6 / PI);  // 0.5346 + sqrt(0.2166) = 1.000003  // Cauchy: FWHM 2 beta / pi
}

TEST(VoigtParts, RecoverTheBreadthsFromIntegralBreadthAndFwhm) {
  struct Case {
    double beta_c, beta_g;
  };
  for (Case c :
       {Case{0.0, 0.01}, Case{0.002, 0.01}, Case{0.01, 0.01}, Case{0.01, 0.001}, Case{0.01, 0.0}}) {
    SCOPED_TRACE(c.beta_c);
    auto parts =
        voigt_parts(voigt_integral_breadth(c.beta_c, c.beta_g), voigt_fwhm(c.beta_c, c.beta_g));
    ASSERT_TRUE(parts.has_value());
    EXPECT_NEAR(parts->beta_c, c.beta_c, 1e-12);
    EXPECT_NEAR(parts->beta_g, c.beta_g, 1e-12);
  }
  // Narrower than a Cauchy or broader than a Gauss of the same integral breadth: no Voigt.
  EXPECT_FALSE(voigt_parts(1.0, 0.60).has_value());
  EXPECT_FALSE(voigt_parts(1.0, 0.95).has_value());
  EXPECT_FALSE(voigt_parts(0.0, 0.0).has_value());
}

TEST(VoigtFourierCoefficient, CosineTransformsOfTheCauchyAndTheGauss) {
  // The transform of a product-free convolution is the product of the parts' transforms; each
  // part is checked against its numerical cosine transform int f(s) cos(2 pi L s) ds.
  double beta_c = 0.004, beta_g = 0.003, length = 150.0;
  auto cosine_transform = [&](std::function<double(double)> profile) {
    gsl_function f;
    f.function = [](double s, void* v) {
      return (*static_cast<std::function<double(double)>*>(v))(s);
    };
    f.params = &profile;
    gsl_integration_workspace* w = gsl_integration_workspace_alloc(1000);
    gsl_integration_workspace* cw = gsl_integration_workspace_alloc(1000);
    gsl_integration_qawo_table* t =
        gsl_integration_qawo_table_alloc(2 * PI * length, 1, GSL_INTEG_COSINE, 50);
    double result = 0, error = 0;
    gsl_integration_qawf(&f, 0.0, 1e-12, 1000, w, cw, t, &result, &error);
    gsl_integration_qawo_table_free(t);
    gsl_integration_workspace_free(cw);
    gsl_integration_workspace_free(w);
    return 2 * result;  // even profile
  };
  double cauchy = cosine_transform([&](double s) {
    double u = PI * s / beta_c;
    return 1.0 / (beta_c * (1 + u * u));
  });
  double gauss = cosine_transform(
      [&](double s) { return std::exp(-PI * s * s / (beta_g * beta_g)) / beta_g; });
  EXPECT_NEAR(voigt_fourier_coefficient(beta_c, 0.0, length), cauchy, 1e-9);
  EXPECT_NEAR(voigt_fourier_coefficient(0.0, beta_g, length), gauss, 1e-9);
  EXPECT_NEAR(voigt_fourier_coefficient(beta_c, beta_g, length), cauchy * gauss, 1e-9);
  EXPECT_DOUBLE_EQ(voigt_fourier_coefficient(beta_c, beta_g, 0.0), 1.0);
}

}  // namespace
}  // namespace granul::fit
