// Counter-based uniform deviates and Poisson deviates from basic arithmetic.
#include "spread/counting_noise.h"

#include <cmath>
#include <limits>

namespace granul {

namespace {

constexpr std::uint64_t GOLDEN = 0x9E3779B97F4A7C15ull;  // SplitMix64's increment
constexpr double LN2_HI = 6.93147180369123816490e-01;    // ln 2 in two parts: k * LN2_HI is
constexpr double LN2_LO = 1.90821492927058770002e-10;    // exact for the k that occur
constexpr double LN2 = 0.69314718055994530942;
constexpr double SQRT_HALF = 0.70710678118654752440;
constexpr double HALF_LOG_2PI = 0.91893853320467274178;
constexpr double INVERSION_BELOW = 10.0;  // means below are drawn by inversion
constexpr int INVERSION_CAP = 200;        // far beyond any count a mean below 10 reaches
constexpr double NOISELESS_FROM = 1e15;   // counts whose noise is below a float's resolution

// 2 atanh(s) = ln((1 + s)/(1 - s)) by its odd series, s^2 <= 0.0295, to s^27.
double log_near_one(double m) {
  const double s = (m - 1.0) / (m + 1.0);
  const double s2 = s * s;
  double sum = 1.0 / 27.0;
  for (int k = 25; k >= 1; k -= 2) sum = 1.0 / k + s2 * sum;
  return 2.0 * s * sum;
}

// Stirling's series of log(k!) for k >= 10: the first neglected term is below 1e-12.
double stirling(double k) {
  const double r = 1.0 / k;
  const double r2 = r * r;
  const double series = r * (1.0 / 12.0 - r2 * (1.0 / 360.0 - r2 * (1.0 / 1260.0 - r2 / 1680.0)));
  return (k + 0.5) * noise_log(k) - k + HALF_LOG_2PI + series;
}

std::int64_t by_inversion(double mean, CountStream& stream) {
  const double u = stream.open_unit();
  double p = noise_exp(-mean);
  double F = p;
  std::int64_t k = 0;
  while (u > F && k < INVERSION_CAP) {
    ++k;
    p = p * mean / static_cast<double>(k);
    F = F + p;
  }
  return k;
}

// W. Hormann, "The transformed rejection method for generating Poisson random variables",
// Insurance: Mathematics and Economics 12 (1993) 39-45; for means of 10 and more.
std::int64_t by_transformed_rejection(double mean, CountStream& stream) {
  const double slam = std::sqrt(mean);
  const double loglam = noise_log(mean);
  const double b = 0.931 + 2.53 * slam;
  const double a = -0.059 + 0.02483 * b;
  const double invalpha = 1.1239 + 1.1328 / (b - 3.4);
  const double vr = 0.9277 - 3.6224 / (b - 2.0);
  for (;;) {
    const double U = stream.open_unit() - 0.5;
    const double V = stream.open_unit();
    const double us = 0.5 - std::fabs(U);
    const double x = std::floor((2.0 * a / us + b) * U + mean + 0.43);
    if (!(x >= 0.0) || x > 1e16) continue;  // no count, or one far in the tail
    const auto k = static_cast<std::int64_t>(x);
    if (us >= 0.07 && V <= vr) return k;
    if (us < 0.013 && V > us) continue;
    const double lhs = noise_log(V) + noise_log(invalpha) - noise_log(a / (us * us) + b);
    if (lhs <= -mean + x * loglam - log_factorial(k)) return k;
  }
}

}  // namespace

std::uint64_t mix64(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

CountStream::CountStream(std::uint64_t seed, std::uint64_t replica, std::uint64_t file,
                         std::uint64_t line) {
  std::uint64_t k = mix64(seed + GOLDEN);
  k = mix64(k ^ (replica + GOLDEN));
  k = mix64(k ^ ((file << 48) + line + GOLDEN));
  key_ = k;
}

std::uint64_t CountStream::bits() {
  ++counter_;
  return mix64(key_ + counter_ * GOLDEN);
}

double CountStream::open_unit() {
  // 53 bits and a half step: the deviates (j + 1/2) / 2^53, j = 0 .. 2^53 - 1.
  return (static_cast<double>(bits() >> 11) + 0.5) * 0x1.0p-53;
}

double noise_log(double x) {
  if (x == 0.0) return -std::numeric_limits<double>::infinity();
  if (!(x > 0.0) || std::isinf(x)) return x < 0.0 ? std::numeric_limits<double>::quiet_NaN() : x;
  int e = 0;
  double m = std::frexp(x, &e);  // exact: x = m 2^e, m in [1/2, 1)
  if (m < SQRT_HALF) {
    m = m * 2.0;
    --e;
  }
  return static_cast<double>(e) * LN2 + log_near_one(m);
}

double noise_exp(double x) {
  if (x < -745.2) return 0.0;
  if (x > 709.7) return std::numeric_limits<double>::infinity();
  const double k = std::floor(x / LN2 + 0.5);
  const double r = (x - k * LN2_HI) - k * LN2_LO;  // |r| <= 0.35
  // The Taylor series in Horner's form, to r^14: the rest is below 1e-18.
  double sum = 1.0;
  for (int n = 14; n >= 1; --n) sum = 1.0 + r * sum / n;
  return std::ldexp(sum, static_cast<int>(k));
}

double log_factorial(std::int64_t k) {
  if (k < 10) {
    double sum = 0.0;
    for (std::int64_t i = 2; i <= k; ++i) sum = sum + noise_log(static_cast<double>(i));
    return sum;
  }
  return stirling(static_cast<double>(k));
}

double poisson(double mean, CountStream& stream) {
  if (!(mean > 0.0)) return 0.0;
  if (mean >= NOISELESS_FROM) return mean;
  return static_cast<double>(mean < INVERSION_BELOW ? by_inversion(mean, stream)
                                                    : by_transformed_rejection(mean, stream));
}

}  // namespace granul
