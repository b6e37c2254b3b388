// The highest points kept for the tools: four lanes at once where they give the walk's value,
// the walk itself for a NaN or a highest value of zero.
#include "profile/pair_measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/run_state_fixture.h"

namespace granul {
namespace {

float highest_reference_point(const std::vector<float>& y) {
  auto rs = test::state_with_report();
  rs->RECRD9.NPTS = static_cast<int>(y.size());
  for (int i = 1; i <= rs->RECRD9.NPTS; ++i) rs->RECRD9.REFY(i) = y[i - 1];
  keep_pair_measures(rs->IO, rs->RECRD9, rs->results.pair);
  return rs->results.pair.PEAKR;
}

TEST(PairMeasures, HighestPointWherePeakAndLengthFallAnywhere) {
  // Lengths below, at and between multiples of four, the peak first, inside and last.
  for (int n : {1, 3, 4, 5, 7, 8, 10, 2000}) {
    for (int at : {0, n / 2, n - 1}) {
      SCOPED_TRACE("n = " + std::to_string(n) + ", peak at " + std::to_string(at));
      std::vector<float> y(n, -2.0f);
      y[at] = 7.5f;
      EXPECT_EQ(highest_reference_point(y), 7.5f);
    }
  }
}

TEST(PairMeasures, HighestPointOfZerosAndNaNsAsTheWalkFindsIt) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Of -0 and +0 the first is kept.
  const float zero = highest_reference_point({-1.0f, -0.0f, 0.0f, -3.0f, 0.0f});
  EXPECT_EQ(zero, 0.0f);
  EXPECT_TRUE(std::signbit(zero));
  // A NaN first is never displaced; a NaN later is passed over.
  EXPECT_TRUE(std::isnan(highest_reference_point({nan, 1.0f, 9.0f, 2.0f, 3.0f})));
  EXPECT_EQ(highest_reference_point({1.0f, nan, 9.0f, 2.0f, 3.0f}), 9.0f);
}

}  // namespace
}  // namespace granul
