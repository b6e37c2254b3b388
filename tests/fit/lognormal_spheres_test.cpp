#include "fit/lognormal_spheres.h"

#include <gsl/gsl_integration.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace granul::fit {
namespace {

// <D^k> of the lognormal with median m and width sigma by numerical integration of its density
// in u = ln D: exp(k u) N(u; ln m, sigma).
double numerical_moment(double median, double sigma, int k) {
  struct Params {
    double mu, sigma;
    int k;
  } p{std::log(median), sigma, k};
  gsl_function f;
  f.function = [](double u, void* v) {
    auto* q = static_cast<Params*>(v);
    double z = (u - q->mu) / q->sigma;
    return std::exp(q->k * u - 0.5 * z * z) / (q->sigma * std::sqrt(2 * std::numbers::pi));
  };
  f.params = &p;
  gsl_integration_workspace* w = gsl_integration_workspace_alloc(1000);
  double result = 0, error = 0;
  gsl_integration_qagi(&f, 0, 1e-13, 1000, w, &result, &error);
  gsl_integration_workspace_free(w);
  return result;
}

TEST(LognormalSpheres, MomentsAndRoundTripAgainstNumericalIntegration) {
  struct Case {
    double median, sigma;
  };
  for (Case c : {Case{50.0, 0.2}, Case{80.0, 0.45}, Case{30.0, 0.8}}) {
    SCOPED_TRACE(c.sigma);
    double moment[5];
    for (int k = 1; k <= 4; ++k) {
      moment[k] = numerical_moment(c.median, c.sigma, k);
      // The closed form the relations rest on.
      EXPECT_NEAR(moment[k] / (std::pow(c.median, k) * std::exp(k * k * c.sigma * c.sigma / 2)),
                  1.0, 1e-10);
    }
    // Column lengths of spheres from the numerical moments, then back to the distribution.
    double d_a = (2.0 / 3.0) * moment[3] / moment[2], d_v = (3.0 / 4.0) * moment[4] / moment[3];
    auto result = lognormal_spheres({d_a, 1.0}, {d_v, 1.0});
    ASSERT_TRUE(std::holds_alternative<LognormalSpheres>(result));
    const auto& dist = std::get<LognormalSpheres>(result);
    EXPECT_NEAR(dist.median.value / c.median, 1.0, 1e-9);
    EXPECT_NEAR(dist.width.value / c.sigma, 1.0, 1e-9);
    EXPECT_NEAR(dist.number_mean.value / moment[1], 1.0, 1e-9);
    EXPECT_NEAR(dist.area_mean.value / (moment[3] / moment[2]), 1.0, 1e-9);
    EXPECT_NEAR(dist.volume_mean.value / (moment[4] / moment[3]), 1.0, 1e-9);
  }
}

TEST(LognormalSpheres, UncertaintiesFollowThePowersOfTheSizes) {
  // m = (3/2) D_A (9 D_A / (8 D_V))^(5/2) goes as D_A^3.5 D_V^-2.5, sigma^2 as ln(D_V / D_A).
  Figure d_a{100.0, 2.0}, d_v{150.0, 6.0};  // 2 % and 4 %
  auto dist = std::get<LognormalSpheres>(lognormal_spheres(d_a, d_v));
  EXPECT_NEAR(dist.median.su / dist.median.value, std::hypot(3.5 * 0.02, 2.5 * 0.04), 1e-12);
  EXPECT_NEAR(dist.number_mean.su / dist.number_mean.value, std::hypot(3 * 0.02, 2 * 0.04), 1e-12);
  EXPECT_NEAR(dist.width_squared.su, std::hypot(0.02, 0.04), 1e-12);
  EXPECT_NEAR(dist.area_mean.su, 1.5 * 2.0, 1e-12);
  // Fully correlated sizes (D_V moving with D_A by the same 2 %): the width is certain and the
  // median moves as D_A^(3.5 - 2.5).
  auto linked = std::get<LognormalSpheres>(lognormal_spheres(d_a, {150.0, 3.0}, 2.0 * 3.0));
  EXPECT_NEAR(linked.width_squared.su, 0.0, 1e-9);
  EXPECT_NEAR(linked.median.su / linked.median.value, 0.02, 1e-9);
}

TEST(LognormalSpheres, RefusedWhereNoLognormalOfSpheresFits) {
  // D_V / D_A = 9/8 is sigma = 0 (all spheres alike is no lognormal width); below it, none.
  for (double d_v : {112.5, 110.0, 0.0}) {
    SCOPED_TRACE(d_v);
    auto result = lognormal_spheres({100.0, 1.0}, {d_v, 1.0});
    ASSERT_TRUE(std::holds_alternative<Refusal>(result));
    EXPECT_FALSE(std::get<Refusal>(result).reason.empty());
  }
}

}  // namespace
}  // namespace granul::fit
