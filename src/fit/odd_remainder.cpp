// The odd remainder's discrete convolution.
#include "fit/odd_remainder.h"

#include <algorithm>
#include <cmath>

#include "fit/voigt.h"

namespace granul {

namespace {

constexpr double PER_WIDTH = 10;        // grid steps per narrowest FWHM
constexpr double FINEST = 100;          // at most this many steps per instrument FWHM
constexpr double INSTRUMENT_REACH = 20;  // instrument FWHM of the odd part taken each side
constexpr double VOIGT_REACH = 10;       // Voigt FWHM the grid reaches beyond that

}  // namespace

OddRemainder::OddRemainder(const SplitPseudoVoigt& shape, double cauchy, double gauss)
    : shape_(shape) {
  const double h = shape.fwhm(), v = std::max(voigt_fwhm(cauchy, gauss), 1e-12);
  step_ = std::max(std::min(h, v) / PER_WIDTH, h / FINEST);
  // The odd part is summed a Voigt reach beyond the grid, so that no point of it lacks the
  // odd part's tail within that reach.
  half_ = std::lround((INSTRUMENT_REACH * h + VOIGT_REACH * v) / step_);
  const long odd_half = half_ + std::lround(VOIGT_REACH * v / step_);
  // The Voigt and its breadth derivatives at every lag the sum needs.
  const long lags = half_ + odd_half;
  std::vector<VoigtValue> kernel(2 * lags + 1);
  for (long k = -lags; k <= lags; ++k) kernel[k + lags] = voigt(k * step_, cauchy, gauss);
  std::vector<double> r(odd_half + 1);
  for (long j = 1; j <= odd_half; ++j) r[j] = odd(j * step_) * step_;
  const std::size_t n = 2 * half_ + 1;
  value_.assign(n, 0);
  d_cauchy_.assign(n, 0);
  d_gauss_.assign(n, 0);
  // C(x) = sum over t_j > 0 of R(t_j) (V(x - t_j) - V(x + t_j)) step: R is odd.
  for (long m = -half_; m <= half_; ++m) {
    double c = 0, dc = 0, dg = 0;
    for (long j = 1; j <= odd_half; ++j) {
      const VoigtValue& a = kernel[m - j + lags];
      const VoigtValue& b = kernel[m + j + lags];
      c += r[j] * (a.value - b.value);
      dc += r[j] * (a.d_cauchy - b.d_cauchy);
      dg += r[j] * (a.d_gauss - b.d_gauss);
    }
    value_[m + half_] = c;
    d_cauchy_[m + half_] = dc;
    d_gauss_[m + half_] = dg;
  }
}

RemainderValue OddRemainder::at(double x) const {
  const double u = x / step_ + double(half_);
  if (u < 1 || u >= double(2 * half_ - 1)) {
    const double e = 1e-4 * shape_.fwhm();
    return {odd(x), (odd(x + e) - odd(x - e)) / (2 * e), 0, 0};
  }
  const auto i = static_cast<std::size_t>(u);
  const double f = u - double(i);
  // Cubic Lagrange weights on the steps i - 1 .. i + 2, and their derivatives in f.
  const double w[4] = {-f * (f - 1) * (f - 2) / 6, (f + 1) * (f - 1) * (f - 2) / 2,
                       -(f + 1) * f * (f - 2) / 2, (f + 1) * f * (f - 1) / 6};
  const double dw[4] = {-(3 * f * f - 6 * f + 2) / 6, (3 * f * f - 4 * f - 1) / 2,
                        -(3 * f * f - 2 * f - 2) / 2, (3 * f * f - 1) / 6};
  auto cubic = [&](const std::vector<double>& g, const double* c) {
    return c[0] * g[i - 1] + c[1] * g[i] + c[2] * g[i + 1] + c[3] * g[i + 2];
  };
  return {cubic(value_, w), cubic(value_, dw) / step_, cubic(d_cauchy_, w), cubic(d_gauss_, w)};
}

}  // namespace granul
