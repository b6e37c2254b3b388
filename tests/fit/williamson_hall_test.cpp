#include "fit/williamson_hall.h"

#include <gtest/gtest.h>

#include <cmath>

namespace granul::fit {
namespace {

constexpr double LAMBDA = 1.5405929;  // angstrom

// Breadths on the rule's own line for D = 200 A, e = 0.002, su sigma each.
std::vector<BreadthAtPosition> on_rule(WilliamsonHallRule rule, std::vector<double> positions,
                                       double d = 200.0, double e = 0.002, double sigma = 1e-4) {
  std::vector<BreadthAtPosition> out;
  for (double s : positions) {
    double beta = 0;
    switch (rule) {
      case WilliamsonHallRule::cauchy:
        beta = 1 / d + 2 * e * s;
        break;
      case WilliamsonHallRule::gauss:
        beta = std::sqrt(1 / (d * d) + 4 * e * e * s * s);
        break;
      case WilliamsonHallRule::cauchy_gauss: {
        // The classic form: beta = B + SLOPE (sin(theta)/lambda)^2 with B = 1/D and
        // SLOPE = 4 lambda e, sin(theta)/lambda = s/2.
        double x = (s / 2) * (s / 2);
        beta = 1 / d + 4 * LAMBDA * e * x;
      }
    }
    out.push_back({s, {beta, sigma}});
  }
  return out;
}

TEST(WilliamsonHall, EachRuleRecoversSizeAndStrainFromItsOwnLine) {
  for (auto rule :
       {WilliamsonHallRule::cauchy, WilliamsonHallRule::gauss, WilliamsonHallRule::cauchy_gauss}) {
    SCOPED_TRACE(static_cast<int>(rule));
    auto result = williamson_hall(rule, on_rule(rule, {0.2, 0.4, 0.6, 0.9}), LAMBDA);
    ASSERT_TRUE(std::holds_alternative<WilliamsonHall>(result));
    const auto& wh = std::get<WilliamsonHall>(result);
    EXPECT_TRUE(wh.flags.empty());
    EXPECT_NEAR(wh.size->value, 200.0, 1e-8);
    EXPECT_NEAR(wh.strain->value, 0.002, 1e-13);
  }
}

TEST(WilliamsonHall, UncertaintiesOfTheCauchyRuleFromThreeEqualWeights) {
  // x = 0.2, 0.4, 0.6, su sigma: n Sxx - Sx^2 = 3 (0.56) - 1.2^2 = 0.24, so
  // var(b) = sigma^2 0.56 / 0.24 and var(m) = 3 sigma^2 / 0.24; D = 1/b, e = m/2.
  double sigma = 1e-4, b = 1.0 / 200;
  auto wh = std::get<WilliamsonHall>(williamson_hall(
      WilliamsonHallRule::cauchy, on_rule(WilliamsonHallRule::cauchy, {0.2, 0.4, 0.6}), LAMBDA));
  EXPECT_NEAR(wh.size->su, sigma * std::sqrt(0.56 / 0.24) / (b * b), 1e-9);
  EXPECT_NEAR(wh.strain->su, sigma * std::sqrt(3 / 0.24) / 2, 1e-15);
}

TEST(WilliamsonHall, FlagsAnUnphysicalLine) {
  // Breadths falling with s: negative slope. Breadths rising as s^2 - 0.02: each rule's
  // line (against s or s^2) crosses zero before s = 0.
  std::vector<BreadthAtPosition> falling, rising;
  for (double s : {0.2, 0.4, 0.6}) {
    falling.push_back({s, {0.01 - 0.005 * s, 1e-4}});
    rising.push_back({s, {0.01 * (s * s - 0.02), 1e-4}});
  }
  for (auto rule :
       {WilliamsonHallRule::cauchy, WilliamsonHallRule::gauss, WilliamsonHallRule::cauchy_gauss}) {
    SCOPED_TRACE(static_cast<int>(rule));
    auto f = std::get<WilliamsonHall>(williamson_hall(rule, falling, LAMBDA));
    EXPECT_FALSE(f.strain.has_value());
    EXPECT_TRUE(f.size.has_value());
    auto r = std::get<WilliamsonHall>(williamson_hall(rule, rising, LAMBDA));
    EXPECT_FALSE(r.size.has_value());
    EXPECT_TRUE(r.strain.has_value());
    EXPECT_EQ(f.flags.size(), 1u);
    EXPECT_EQ(r.flags.size(), 1u);
  }
}

TEST(WilliamsonHall, RefusesTooFewReflectionsAndBreadthsOfNothing) {
  auto two = on_rule(WilliamsonHallRule::cauchy, {0.2, 0.4});
  auto result = williamson_hall(WilliamsonHallRule::cauchy, two, LAMBDA);
  ASSERT_TRUE(std::holds_alternative<Refusal>(result));
  EXPECT_NE(std::get<Refusal>(result).reason.find("at least 3"), std::string::npos);
  auto zero = on_rule(WilliamsonHallRule::cauchy, {0.2, 0.4, 0.6});
  zero[1].breadth.value = 0;
  EXPECT_TRUE(
      std::holds_alternative<Refusal>(williamson_hall(WilliamsonHallRule::gauss, zero, LAMBDA)));
}

}  // namespace
}  // namespace granul::fit
