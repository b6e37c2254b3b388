// The sums of squared misfits of a step search, taken eight side by side: each must be the very
// float a plain sum in ascending order gives, for a count that fills whole groups of eight and
// for the rows left over.
#include "deconv/convolution.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace granul {
namespace {

// The plain sum: from +0, term after term, each term rounded to float as it is added.
float plain_sum(const float* target, const float* row, int n) {
  float s = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float r = target[i] - row[i];
    s += r * r;
  }
  return s;
}

TEST(SquaredMisfits, EachSumIsThePlainOrderedSumToTheBit) {
  constexpr int N = 301, LD = 320;
  std::vector<float> target(N);
  // Values of many magnitudes, so that another order of the terms would round differently.
  for (int i = 0; i < N; ++i) target[i] = 1.0f / static_cast<float>(1 + (i * 37) % 101);
  for (const int count : {1, 8, 11, 40}) {
    SCOPED_TRACE(count);
    std::vector<float> rows(static_cast<std::size_t>(count * LD), -7.0f);  // past n: unread
    for (int t = 0; t < count; ++t)
      for (int i = 0; i < N; ++i) rows[t * LD + i] = target[i] * (1.0f + 0.01f * t) + 1e-3f * i;
    std::vector<float> out(static_cast<std::size_t>(count));
    squared_misfits(target.data(), rows.data(), LD, count, N, out.data());
    for (int t = 0; t < count; ++t) {
      const float want = plain_sum(target.data(), rows.data() + t * LD, N);
      EXPECT_EQ(std::memcmp(&out[t], &want, sizeof want), 0) << "row " << t;
    }
  }
}

}  // namespace
}  // namespace granul
