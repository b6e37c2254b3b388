// The modelled reference blocks: a model whose radiation has no K-alpha2 line makes a single
// line where a model of the doublet makes its K-alpha2 line too.
#include "instrument/modelled_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace granul {
namespace {

constexpr double KA1 = 1.5405929, KA2 = 1.5444274;  // angstrom, Cu

InstrumentModel model(const Radiation& r) {
  InstrumentModel m;
  m.file = "made.xy";
  m.radiation = r;
  m.law = {0.004, -0.003, 0.0030, 0.045, 0.005, {0.02, 0.25, -0.2}};
  m.range_lo = 20;
  m.range_hi = 120;
  return m;
}

// A broadened block around 80 degrees: a Gaussian of FWHM 0.4 degrees on 100 counts.
PatternBlock broadened() {
  PatternBlock b{{3, 1, 0}, "BRO 310", 1, 78.5, 0.01, KA1, {}};
  for (int i = 0; i <= 300; ++i) {
    const double x = (b.start + b.step * i - 80.0) / 0.4;
    b.counts.push_back(100 + 5000 * std::exp(-4 * std::log(2.0) * x * x));
  }
  return b;
}

// The modelled counts at the K-alpha2 position of the top, over those at the top.
double at_ka2_of_top(const InstrumentModel& m) {
  std::vector<std::string> extrapolated;
  const PatternBlock b = modelled_blocks(m, {broadened()}, false, false, extrapolated).at(0);
  const auto top = std::max_element(b.counts.begin(), b.counts.end());
  const double tt1 = b.start + b.step * double(top - b.counts.begin());
  // sin(theta2) = sin(theta1) lambda2 / lambda1.
  const double rad = std::acos(-1.0) / 180;
  const double tt2 = 2 * std::asin(std::sin(0.5 * tt1 * rad) * KA2 / KA1) / rad;
  const auto i2 = static_cast<std::size_t>(std::lround((tt2 - b.start) / b.step));
  return b.counts.at(i2) / *top;
}

TEST(ModelledImport, ModelWithoutKa2MakesNoKa2Line) {
  // At 80 degrees the lines lie 0.24 degrees apart, over twice the line's FWHM (about 0.09): the
  // doublet's K-alpha2 top holds about half the K-alpha1 one, a single line only its tail.
  EXPECT_GT(at_ka2_of_top(model({KA1, KA2, 0.5})), 0.4);
  EXPECT_LT(at_ka2_of_top(model({KA1, 0, 0})), 0.1);
}

}  // namespace
}  // namespace granul
