// The counting noise: a generator keyed by its coordinates, logarithm and exponential from basic
// arithmetic, and Poisson deviates whose moments are those of the distribution.
#include "spread/counting_noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace granul {
namespace {

TEST(CountingNoise, Mix64IsSplitMix64) {
  // SplitMix64 seeded with 0 first adds its increment; its published first outputs:
  EXPECT_EQ(mix64(0x9E3779B97F4A7C15ull), 0xE220A8397B1DCDAFull);
  EXPECT_EQ(mix64(2 * 0x9E3779B97F4A7C15ull), 0x6E789E6AA1B965F4ull);
}

TEST(CountingNoise, StreamsDependOnEveryCoordinateAndNothingElse) {
  std::set<std::uint64_t> first;
  for (std::uint64_t seed : {1u, 2u}) {
    for (std::uint64_t replica : {1u, 2u}) {
      for (std::uint64_t file : {0u, 1u}) {
        for (std::uint64_t line : {3u, 4u})
          first.insert(CountStream(seed, replica, file, line).bits());
      }
    }
  }
  EXPECT_EQ(first.size(), 16u);
  CountStream a(7, 11, 1, 300), b(7, 11, 1, 300);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.bits(), b.bits());
}

TEST(CountingNoise, OpenUnitStaysInsideZeroOne) {
  CountStream s(1, 1, 0, 1);
  double lowest = 1, highest = 0, sum = 0;
  constexpr int N = 100000;
  for (int i = 0; i < N; ++i) {
    const double u = s.open_unit();
    lowest = std::min(lowest, u);
    highest = std::max(highest, u);
    sum += u;
  }
  EXPECT_GT(lowest, 0.0);
  EXPECT_LT(highest, 1.0);
  EXPECT_NEAR(sum / N, 0.5, 5 * std::sqrt(1.0 / 12.0 / N));  // five standard errors
}

TEST(CountingNoise, LogAndExpAgreeWithTheLibrary) {
  for (double x : {1e-300, 1e-9, 0.001, 0.5, 0.70710678, 0.9999999, 1.0, 1.0000001, 2.0, 10.0,
                   1234.5, 1e15, 1e300}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(noise_log(x), std::log(x), 4e-16 * std::max(1.0, std::fabs(std::log(x))));
  }
  for (double x : {-700.0, -37.5, -10.0, -1.0, -0.3466, 0.0, 1e-8, 0.3466, 1.0, 9.99, 300.0}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(noise_exp(x), std::exp(x), 2e-15 * std::exp(x));
  }
  EXPECT_EQ(noise_log(0.0), -INFINITY);
  EXPECT_EQ(noise_exp(-800.0), 0.0);
}

TEST(CountingNoise, LogFactorialIsLogGamma) {
  for (std::int64_t k : {0, 1, 2, 9, 10, 11, 50, 1000, 123456789}) {
    SCOPED_TRACE(k);
    const double expected = std::lgamma(static_cast<double>(k) + 1.0);
    EXPECT_NEAR(log_factorial(k), expected, 1e-12 * std::max(1.0, expected));
  }
}

// Mean and variance of a Poisson distribution are both its mean; over N draws the sample mean
// has standard error sqrt(m / N) and the sample variance about m sqrt(2 / N) (plus a kurtosis
// term 1/m that is small here).
TEST(CountingNoise, PoissonMomentsOnBothSidesOfTheMethodChange) {
  constexpr int N = 40000;
  for (double m : {0.05, 0.5, 3.0, 9.99, 10.0, 37.5, 1000.0, 1e6}) {
    SCOPED_TRACE(m);
    double sum = 0, squares = 0;
    for (int i = 0; i < N; ++i) {
      CountStream s(42, 1, 0, static_cast<std::uint64_t>(i));
      const double k = poisson(m, s);
      ASSERT_EQ(k, std::floor(k));
      ASSERT_GE(k, 0.0);
      sum += k;
      squares += k * k;
    }
    const double mean = sum / N;
    const double variance = (squares - N * mean * mean) / (N - 1);
    EXPECT_NEAR(mean, m, 5 * std::sqrt(m / N));
    EXPECT_NEAR(variance, m, 5 * m * std::sqrt((2.0 + 1.0 / m) / N));
  }
}

// The frequencies of single counts against the probabilities exp(-m) m^k / k!, worked with the
// library's lgamma: a shape fault of the rejection step shows here even when the moments agree.
TEST(CountingNoise, PoissonFrequenciesOfSingleCounts) {
  constexpr int N = 100000;
  for (double m : {4.0, 12.0, 100.0}) {
    std::vector<int> seen(400, 0);
    for (int i = 0; i < N; ++i) {
      CountStream s(9, 5, 1, static_cast<std::uint64_t>(i));
      const double k = poisson(m, s);
      if (k < 400) ++seen[static_cast<std::size_t>(k)];
    }
    const double sd = std::sqrt(m);
    for (double k : {std::floor(m - 2 * sd), std::floor(m - sd), std::floor(m), std::floor(m + sd),
                     std::floor(m + 2 * sd)}) {
      if (k < 0) continue;
      SCOPED_TRACE(::testing::Message() << "mean " << m << " count " << k);
      const double p = std::exp(-m + k * std::log(m) - std::lgamma(k + 1));
      EXPECT_NEAR(seen[static_cast<std::size_t>(k)] / double(N), p, 5 * std::sqrt(p * (1 - p) / N));
    }
  }
}

TEST(CountingNoise, PoissonZeroCountsAtTheirProbability) {
  // P(0) = exp(-m): 0.60653 for m = 0.5, 4.54e-5 for m = 10 (never, at this N, within reason).
  constexpr int N = 40000;
  int zeros = 0;
  for (int i = 0; i < N; ++i) {
    CountStream s(3, 2, 1, static_cast<std::uint64_t>(i));
    if (poisson(0.5, s) == 0.0) ++zeros;
  }
  const double p = std::exp(-0.5);
  EXPECT_NEAR(zeros / double(N), p, 5 * std::sqrt(p * (1 - p) / N));
}

TEST(CountingNoise, PoissonEdgesOfTheMean) {
  CountStream s(1, 1, 1, 1);
  EXPECT_EQ(poisson(0.0, s), 0.0);
  EXPECT_EQ(poisson(-5.0, s), 0.0);
  EXPECT_EQ(poisson(NAN, s), 0.0);
  EXPECT_EQ(poisson(2e15, s), 2e15);  // noise far below the float a count is read into
}

}  // namespace
}  // namespace granul
