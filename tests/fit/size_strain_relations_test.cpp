#include "fit/size_strain_relations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "fit/voigt_relations.h"

namespace granul::fit {
namespace {

constexpr double PI = std::numbers::pi;

// Specimen Voigts made from a size Voigt (beta_SC, beta_SG) and a strain Voigt whose breadths
// grow as beta_DC s^2 and beta_DG s: Cauchy breadths add, Gauss breadths add in quadrature.
struct Microstructure {
  double size_c, size_g, strain_c, strain_g;
};

std::vector<ReflectionBreadths> exact_voigts(const Microstructure& m, std::vector<double> positions,
                                             double su = 1e-4) {
  std::vector<ReflectionBreadths> out;
  for (double s : positions)
    out.push_back({s,
                   {m.size_c + m.strain_c * s * s, su},
                   {std::sqrt(m.size_g * m.size_g + m.strain_g * m.strain_g * s * s), su}});
  return out;
}

// D_A 125 A (beta_SC = 1/250), beta_SG 0.002, beta_DC 0.01 A, beta_DG 0.002.
constexpr Microstructure SAMPLE{0.004, 0.002, 0.01, 0.002};

TEST(DoubleVoigt, RecoversTheSizeAndStrainVoigtsFromExactBreadths) {
  auto result = double_voigt(exact_voigts(SAMPLE, {0.3, 0.5, 0.7, 0.9}));
  ASSERT_TRUE(std::holds_alternative<DoubleVoigt>(result));
  const auto& a = std::get<DoubleVoigt>(result);
  EXPECT_TRUE(a.flags.empty());
  EXPECT_NEAR(a.size_cauchy.value, 0.004, 1e-15);
  EXPECT_NEAR(a.strain_cauchy.value, 0.01, 1e-14);
  EXPECT_NEAR(a.size_gauss->value, 0.002, 1e-13);
  EXPECT_NEAR(a.strain_gauss->value, 0.002, 1e-13);
  EXPECT_NEAR(a.area_size->value, 125.0, 1e-9);
  // 1 / beta(0.004, 0.002): k = 2 / sqrt(pi), beta = 0.002 / erfcx(k) from mpmath.
  EXPECT_NEAR(a.volume_size->value, 197.447548991170196635, 1e-8);
  // <eps^2(50)> = 0.002^2 / (2 pi) + 0.01 / (50 pi^2).
  auto at_50 = strain_at_length(a, 50.0);
  ASSERT_TRUE(at_50.has_value());
  double msq = 4e-6 / (2 * PI) + 0.01 / (50 * PI * PI);
  EXPECT_NEAR(at_50->mean_square.value, msq, 1e-18);
  EXPECT_NEAR(at_50->rms.value, std::sqrt(msq), 1e-15);
  // At D_A / 2 = 62.5 A.
  auto at_half = strain_at_half_area_size(a);
  ASSERT_TRUE(at_half.has_value());
  EXPECT_NEAR(at_half->length, 62.5, 1e-9);
  EXPECT_NEAR(at_half->mean_square.value, 4e-6 / (2 * PI) + 0.01 / (62.5 * PI * PI), 1e-18);
}

TEST(DoubleVoigt, TwoReflectionUncertaintiesFromTheLinesCovariance) {
  // Two points x = s^2 = 0.25 and 1, su sigma each: for the line through them
  // var(intercept) = (x2^2 + x1^2) sigma^2 / dx^2, var(slope) = 2 sigma^2 / dx^2,
  // cov = -(x2 + x1) sigma^2 / dx^2, dx = 0.75.
  double sigma = 1e-4, dx2 = 0.75 * 0.75;
  double var_b = (1 + 0.0625) * sigma * sigma / dx2, var_m = 2 * sigma * sigma / dx2;
  double cov = -1.25 * sigma * sigma / dx2;
  auto a = std::get<DoubleVoigt>(double_voigt(exact_voigts(SAMPLE, {0.5, 1.0}, sigma)));
  EXPECT_NEAR(a.cauchy_line.var_intercept, var_b, 1e-20);
  EXPECT_NEAR(a.cauchy_line.covariance, cov, 1e-20);
  // D_A = 1 / (2 b): su = su_b / (2 b^2).
  EXPECT_NEAR(a.area_size->su, std::sqrt(var_b) / (2 * 0.004 * 0.004), 1e-8);
  // Gauss line: su of beta_G^2 is sqrt(4 beta_G^2 sigma^2 + 2 sigma^4) at each point.
  auto var_g2 = [&](double s) {
    double bg2 = 0.002 * 0.002 * (1 + s * s);
    return 4 * bg2 * sigma * sigma + 2 * sigma * sigma * sigma * sigma;
  };
  double var_gauss_slope = (var_g2(0.5) + var_g2(1.0)) / dx2;
  // At L = D_A/2 = 1 / (4 b): <eps^2> = m_G / (2 pi) + 4 b m / pi^2, so its variance is
  // var(m_G) / (4 pi^2) + (4 / pi^2)^2 (m^2 var_b + b^2 var_m + 2 b m cov), b = 0.004, m = 0.01.
  double f = 4 / (PI * PI), b = 0.004, m = 0.01;
  double var =
      var_gauss_slope / (4 * PI * PI) + f * f * (m * m * var_b + b * b * var_m + 2 * b * m * cov);
  auto at_half = strain_at_half_area_size(a);
  EXPECT_NEAR(at_half->mean_square.su, std::sqrt(var), 1e-9 * std::sqrt(var));
  EXPECT_NEAR(at_half->rms.su, std::sqrt(var) / (2 * at_half->rms.value), 1e-9 * at_half->rms.su);
}

TEST(DoubleVoigt, PureGaussianStrainBreadthGivesBetaDGTwiceTheStrain) {
  // A strain breadth 4 e tan(theta) in 2-theta is 4 e sin(theta) / lambda = 2 e s in s, so
  // beta_DG = 2 e and the rms strain is sqrt(4 e^2 / (2 pi)) = e sqrt(2 / pi) at every L.
  double e = 0.0015, lambda = 1.5405929;
  std::vector<ReflectionBreadths> reflections;
  for (double two_theta : {30.0, 45.0, 60.0, 80.0, 110.0}) {
    double theta = two_theta * PI / 360;
    double breadth_deg = 4 * e * std::tan(theta) * 180 / PI;
    reflections.push_back({reciprocal_position(two_theta, lambda),
                           {0.0, 1e-5},
                           {breadth_to_reciprocal(breadth_deg, two_theta, lambda), 1e-5}});
  }
  auto a = std::get<DoubleVoigt>(double_voigt(reflections));
  EXPECT_NEAR(a.strain_gauss->value, 2 * e, 1e-12);
  for (double length : {50.0, 100.0}) {
    auto strain = strain_at_length(a, length);
    ASSERT_TRUE(strain.has_value());
    EXPECT_NEAR(strain->rms.value, e * std::sqrt(2 / PI), 1e-10);
  }
  // No Cauchy breadth at all: no area-weighted size, and the report says why.
  EXPECT_FALSE(a.area_size.has_value());
  EXPECT_FALSE(strain_at_half_area_size(a).has_value());
  EXPECT_TRUE(std::any_of(a.flags.begin(), a.flags.end(), [](const std::string& flag) {
    return flag.find("beta_SC") != std::string::npos;
  }));
}

TEST(DoubleVoigt, FlagsWhatTheLinesCannotGive) {
  struct Case {
    const char* name;
    Microstructure m;  // negative entries make the lines cross zero
    bool area, volume, strain;
    const char* flag;
  };
  for (const Case& c : {
           Case{"negative Cauchy intercept",
                {-0.001, 0.002, 0.01, 0.002},
                false,
                false,
                true,
                "beta_SC"},
           Case{"negative Cauchy slope",
                {0.004, 0.002, -0.005, 0.002},
                true,
                true,
                false,
                "beta_DC"},
           // Slope su about 6e-4 from su 1e-4 at these s: -0.0005 is a zero in the noise.
           Case{"Cauchy slope below zero within its noise",
                {0.004, 0.002, -0.0005, 0.002},
                true,
                true,
                true,
                "taken as zero"},
       }) {
    SCOPED_TRACE(c.name);
    auto a = std::get<DoubleVoigt>(double_voigt(exact_voigts(c.m, {0.5, 0.6, 0.7})));
    EXPECT_EQ(a.area_size.has_value(), c.area);
    EXPECT_EQ(a.volume_size.has_value(), c.volume);
    EXPECT_EQ(strain_at_length(a, 50.0).has_value(), c.strain);
    ASSERT_EQ(a.flags.size(), 1u);
    EXPECT_NE(a.flags[0].find(c.flag), std::string::npos) << a.flags[0];
  }
  // Gauss breadths falling with s: beta_G^2 = 4e-6 - 4e-6 s^2 makes the slope negative; rising
  // from nothing faster than s, the intercept: beta_G^2 = 4e-6 (s^2 - 0.2).
  std::vector<ReflectionBreadths> falling, rising;
  for (double s : {0.5, 0.6, 0.7}) {
    falling.push_back({s, {0.004, 1e-4}, {std::sqrt(4e-6 * (1 - s * s)), 1e-4}});
    rising.push_back({s, {0.004, 1e-4}, {std::sqrt(4e-6 * (s * s - 0.2)), 1e-4}});
  }
  auto f = std::get<DoubleVoigt>(double_voigt(falling));
  EXPECT_FALSE(f.strain_gauss.has_value());
  EXPECT_FALSE(strain_at_length(f, 50.0).has_value());
  EXPECT_TRUE(f.volume_size.has_value());
  auto r = std::get<DoubleVoigt>(double_voigt(rising));
  EXPECT_FALSE(r.size_gauss.has_value());
  EXPECT_FALSE(r.volume_size.has_value());
  EXPECT_TRUE(r.area_size.has_value());
  EXPECT_NE(r.flags.at(0).find("beta_SG^2"), std::string::npos);
  // A pure Cauchy size whose Gauss intercept comes out just below zero, well within its su:
  // beta_SG taken as zero, so D_V = 1 / beta_SC = 250 angstrom.
  std::vector<ReflectionBreadths> pure_cauchy;
  for (double s : {0.5, 0.6, 0.7})
    pure_cauchy.push_back({s, {0.004, 1e-4}, {std::sqrt(4e-6 * (s * s - 0.001)), 1e-4}});
  auto p = std::get<DoubleVoigt>(double_voigt(pure_cauchy));
  ASSERT_TRUE(p.volume_size.has_value());
  EXPECT_NEAR(p.volume_size->value, 250, 1e-6);
  EXPECT_NE(p.flags.at(0).find("taken as zero"), std::string::npos) << p.flags.at(0);
}

TEST(DoubleVoigt, RefusesWithAReason) {
  ReflectionBreadths good{0.5, {0.004, 1e-4}, {0.002, 1e-4}};
  struct Case {
    const char* name;
    std::vector<ReflectionBreadths> reflections;
    const char* reason;
  };
  for (const Case& c : {
           Case{"one reflection", {good}, "at least 2"},
           Case{"same position", {good, good}, "same abscissa"},
           Case{"no su", {good, {0.7, {0.005, 0.0}, {0.002, 1e-4}}}, "uncertainty"},
           Case{"negative breadth", {good, {0.7, {0.005, 1e-4}, {-0.002, 1e-4}}}, "below zero"},
       }) {
    SCOPED_TRACE(c.name);
    auto result = double_voigt(c.reflections);
    ASSERT_TRUE(std::holds_alternative<Refusal>(result));
    EXPECT_NE(std::get<Refusal>(result).reason.find(c.reason), std::string::npos)
        << std::get<Refusal>(result).reason;
  }
}

TEST(WarrenAverbach, RecoversTheSizeCoefficientsAndStrainsOfTheConstruction) {
  // ln A(L) = -2 L (b_SC + b_DC s^2) - pi L^2 (b_SG^2 + b_DG^2 s^2): the intercept is
  // ln A_S(L) = -2 L b_SC - pi L^2 b_SG^2, the slope -2 pi^2 L^2 (b_DG^2/(2 pi) + b_DC/(pi^2 L)).
  for (std::vector<double> orders : {std::vector<double>{0.35, 0.7}, {0.3, 0.6, 0.9}}) {
    SCOPED_TRACE(orders.size());
    auto result = warren_averbach(exact_voigts(SAMPLE, orders), {10.0, 50.0, 100.0});
    ASSERT_TRUE(std::holds_alternative<WarrenAverbach>(result));
    const auto& wa = std::get<WarrenAverbach>(result);
    EXPECT_TRUE(wa.flags.empty());
    ASSERT_EQ(wa.points.size(), 3u);
    for (const WarrenAverbachPoint& p : wa.points) {
      double l = p.length;
      double a_s = std::exp(-2 * l * 0.004 - PI * l * l * 4e-6);
      double msq = 4e-6 / (2 * PI) + 0.01 / (PI * PI * l);
      EXPECT_NEAR(p.size_coefficient.value / a_s, 1.0, 1e-12);
      EXPECT_NEAR(p.mean_square_strain.value / msq, 1.0, 1e-10);
      EXPECT_NEAR(p.rms_strain->value / std::sqrt(msq), 1.0, 1e-10);
    }
    EXPECT_NEAR(wa.effective_size->value, 125.0, 1e-9);  // 1 / (2 b_SC)
  }
}

TEST(WarrenAverbach, TwoOrderUncertaintyOfTheSizeCoefficient) {
  // Orders at s = 0.5 and 1 (x = 0.25, 1), L = 50, su 1e-4 on both breadths. Each ln A has
  // var = (2 L su)^2 + (pi L^2)^2 (4 b_G^2 su^2 + 2 su^4); the intercept of the line through two
  // points has var = (x2^2 var1 + x1^2 var2) / (x2 - x1)^2, and su(A_S) = A_S su(ln A_S).
  double l = 50, su = 1e-4;
  auto var_log = [&](double s) {
    double bg2 = 4e-6 * (1 + s * s);
    double g = PI * l * l;
    return 4 * l * l * su * su + g * g * (4 * bg2 * su * su + 2 * su * su * su * su);
  };
  double var_b = (var_log(0.5) + 0.0625 * var_log(1.0)) / (0.75 * 0.75);
  auto wa = std::get<WarrenAverbach>(warren_averbach(exact_voigts(SAMPLE, {0.5, 1.0}, su), {l}));
  const Figure& a_s = wa.points.at(0).size_coefficient;
  EXPECT_NEAR(a_s.su, a_s.value * std::sqrt(var_b), 1e-9 * a_s.su);
}

TEST(WarrenAverbach, FlagsANegativeStrainAndRefusesWhatItCannotUse) {
  // Breadths falling with the order give a negative mean-square strain.
  auto falling = warren_averbach(exact_voigts({0.004, 0.002, -0.002, 0.0}, {0.3, 0.6}), {50.0});
  const auto& wa = std::get<WarrenAverbach>(falling);
  EXPECT_FALSE(wa.points.at(0).rms_strain.has_value());
  EXPECT_FALSE(wa.flags.empty());
  EXPECT_TRUE(
      std::holds_alternative<Refusal>(warren_averbach(exact_voigts(SAMPLE, {0.3}), {50.0})));
  EXPECT_TRUE(
      std::holds_alternative<Refusal>(warren_averbach(exact_voigts(SAMPLE, {0.3, 0.6}), {0.0})));
}

}  // namespace
}  // namespace granul::fit
